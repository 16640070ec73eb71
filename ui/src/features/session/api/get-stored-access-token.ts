import { invoke } from "@/shell";

/** The access token of the back end's session, or null when it holds none. */
export async function getStoredAccessToken(): Promise<string | null> {
  const token = await invoke("get_stored_access_token");
  return typeof token === "string" && token !== "" ? token : null;
}
