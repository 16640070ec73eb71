import { updater, type Update, type UpdateEvent } from "@/shell";

export type { Update, UpdateEvent };

/** The available update, or null when this is the newest version. */
export const checkForUpdate = (): Promise<Update | null> => updater.check();
