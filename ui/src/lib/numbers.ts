// Numbers as the server's JSON may carry them: a missing or broken one counts as 0.

/** A finite JSON number, else 0. */
export const numberOr0 = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** A number the server may also send as text ("980.5"), else 0. */
export const readNumber = (v: unknown): number => numberOr0(typeof v === "string" ? parseFloat(v) : v);
