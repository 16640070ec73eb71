// Signs the user out after eight hours without input in any window of the application.
//
// The last input time is shared by all windows through local storage, so a preview window left
// alone never signs out a user who works in the main window. Offline the machine is locked all
// the same (back to the sign-in page, where the last account signs in again offline): an
// unattended machine must not stay signed in without end because the server is away.

export const INACTIVITY_LIMIT_MS = 8 * 60 * 60 * 1000;
export const LAST_ACTIVITY_KEY = "cv_varlo_last_activity";

const EVENTS = ["mousedown", "mousemove", "keypress", "scroll", "touchstart", "click", "keydown"] as const;
// Input is recorded at most this often: pointer movement must stay cheap.
const WRITE_EVERY_MS = 1000;

export interface Clock {
  now: () => number;
}

/** The newest input time: this window's or another window's, whichever is later. */
export function lastActivity(local: number, shared: string | null): number {
  const other = shared === null ? Number.NaN : Number(shared);
  return Number.isFinite(other) ? Math.max(local, other) : local;
}

/** Milliseconds left before the limit; 0 or less means it has been reached. */
export function remainingMs(now: number, last: number, limit = INACTIVITY_LIMIT_MS): number {
  // A shared time in the future (a wrong clock in another window) counts as now.
  return limit - Math.max(0, now - Math.min(last, now));
}

function readShared(): string | null {
  try {
    return localStorage.getItem(LAST_ACTIVITY_KEY);
  } catch {
    return null;
  }
}

function writeShared(t: number): void {
  try {
    localStorage.setItem(LAST_ACTIVITY_KEY, String(t));
  } catch {
    // Without storage each window keeps its own time.
  }
}

class InactivityTracker {
  private tracking = false;
  private onTimeout: (() => Promise<void> | void) | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private local = 0;
  private lastWrite = 0;

  constructor(
    private readonly clock: Clock = { now: () => Date.now() },
    private readonly limit = INACTIVITY_LIMIT_MS,
  ) {}

  start(onTimeout: () => Promise<void> | void): void {
    if (this.tracking) {
      console.log("[INACTIVITY-TRACKER] Already tracking - stopping previous tracker");
      this.stop();
    }
    this.onTimeout = onTimeout;
    this.tracking = true;
    for (const e of EVENTS) window.addEventListener(e, this.onActivity, { passive: true });
    window.addEventListener("storage", this.onStorage);
    // A new sign-in starts a new period for every window.
    this.record(true);
    this.arm(this.limit);
  }

  stop(): void {
    if (!this.tracking) return;
    this.tracking = false;
    this.onTimeout = null;
    for (const e of EVENTS) window.removeEventListener(e, this.onActivity);
    window.removeEventListener("storage", this.onStorage);
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  get isTracking(): boolean {
    return this.tracking;
  }

  private record(force: boolean): void {
    const now = this.clock.now();
    this.local = now;
    if (force || now - this.lastWrite >= WRITE_EVERY_MS) {
      this.lastWrite = now;
      writeShared(now);
    }
  }

  private readonly onActivity = () => {
    if (!this.tracking) return;
    this.record(false);
    this.arm(this.limit);
  };

  // Input in another window: the period starts again here too.
  private readonly onStorage = (e: StorageEvent) => {
    if (this.tracking && e.key === LAST_ACTIVITY_KEY) this.arm(this.limit);
  };

  private arm(ms: number): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(this.fire, Math.max(0, ms));
  }

  private readonly fire = () => {
    this.timer = null;
    if (!this.tracking) return;
    const left = remainingMs(this.clock.now(), lastActivity(this.local, readShared()), this.limit);
    if (left > 0) {
      this.arm(left);
      return;
    }
    console.log("[INACTIVITY-TRACKER] ⏰ 8 jam idle terdeteksi - triggering logout");
    const cb = this.onTimeout;
    if (cb) void Promise.resolve().then(cb).catch((error: unknown) => console.error("[INACTIVITY-TRACKER] ❌", error));
  };
}

export function createInactivityTracker(clock?: Clock, limit?: number) {
  return new InactivityTracker(clock, limit);
}

const tracker = createInactivityTracker();

export function startInactivityTracking(onTimeout: () => Promise<void> | void): void {
  tracker.start(onTimeout);
}

export function stopInactivityTracking(): void {
  tracker.stop();
}
