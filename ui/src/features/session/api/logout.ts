import { invoke } from "@/shell";

/** Ends the session on the server; the back end sends its own refresh token. */
export async function logoutCommand(): Promise<void> {
  await invoke("logout");
}
