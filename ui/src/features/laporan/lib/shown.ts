import { formatInteger } from "@/lib/format";

// Report figures on screen: a value that is not a number shows "-" rather than a made-up 0.
const isNumber = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

export const weight = (v: unknown): string => (isNumber(v) ? formatInteger(v) : "-");
