import { process, updater, type Update, type UpdateEvent } from "@/shell";

export type { Update, UpdateEvent };

/** The available update, or null when this is the newest version. */
export const checkForUpdate = (): Promise<Update | null> => updater.check();

/** Restarts the program after an installed update. */
export const restartApp = (): Promise<void> => process.restart();
