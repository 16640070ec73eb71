import { invoke } from "@/shell";

/** Deletes the back end's session keys. */
export async function clearSessionManual(): Promise<void> {
  await invoke("clear_session_manual");
}
