// The sign-in's progress overlay, fed by the back end's "sync-progress" events.

export interface SyncProgress {
  phase: string;
  current: number;
  total: number;
  message: string;
}

export const IDLE: SyncProgress = { phase: "idle", current: 0, total: 0, message: "" };

const ORDER: Readonly<Record<string, number>> = { idle: 0, schema: 1, pull: 2, warm: 2, done: 3, error: 1 };

export const STEPS = [
  { phase: "schema", label: "Menyiapkan skema" },
  { phase: "pull", label: "Menarik data" },
  { phase: "done", label: "Selesai" },
] as const;

export type StepState = "done" | "active" | "pending";

function num(v: unknown): number {
  return typeof v === "number" && Number.isFinite(v) ? v : 0;
}

/** A payload as the overlay keeps it; anything malformed reads as zeros and empty text. */
export function readProgress(payload: unknown): SyncProgress {
  const p = (typeof payload === "object" && payload !== null ? payload : {}) as Record<string, unknown>;
  return {
    phase: typeof p.phase === "string" ? p.phase : "idle",
    current: num(p.current),
    total: num(p.total),
    message: typeof p.message === "string" ? p.message : "",
  };
}

/** The bar's filled fraction. */
export function progressFraction(p: SyncProgress): number {
  switch (p.phase) {
    case "schema":
      return p.total > 0 ? 0.1 + (0.5 * Math.min(p.current, p.total)) / p.total : 0.1;
    case "pull":
      return 0.7;
    case "done":
      return 1;
    default:
      return 0.05;
  }
}

export function stepState(step: string, phase: string): StepState {
  const cur = ORDER[phase] ?? 0;
  const own = ORDER[step] ?? 0;
  if (cur > own || (cur === own && phase === "done")) return "done";
  return cur === own ? "active" : "pending";
}

/** The line under the title. */
export function progressLine(p: SyncProgress): string {
  const base = p.message || "Menghubungkan ke server…";
  return p.phase === "schema" && p.total > 0 ? `${base} (${p.current}/${p.total})` : base;
}
