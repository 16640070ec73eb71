import { setApiBaseUrl } from "@/lib/errors";
import { invokeIfRegistered } from "@/shell";

/**
 * Takes the server's address from the back end, which reads it from its environment; until the
 * back end offers it the address the UI was built with stays in use.
 */
export async function loadServerAddress(): Promise<void> {
  try {
    const r = await invokeIfRegistered<unknown>("get_api_base_url");
    if (r.available && typeof r.value === "string" && r.value !== "") setApiBaseUrl(r.value);
  } catch (error) {
    console.warn("[MAIN] ⚠️ server address not available:", error);
  }
}
