import { setApiBaseUrl } from "@/lib/errors";
import { invoke } from "@/shell";

/**
 * Takes the server's address from the back end, which reads it from its environment, so the
 * pages' direct calls go to the same server; on a failure the address the UI was built with stays.
 */
export async function loadServerAddress(): Promise<void> {
  try {
    const url = await invoke("get_api_base_url");
    if (typeof url === "string" && url !== "") setApiBaseUrl(url);
  } catch (error) {
    console.warn("[MAIN] ⚠️ server address not available:", error);
  }
}
