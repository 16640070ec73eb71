import { invoke } from "@/shell";

/** Whether the back end last found the server reachable. */
export async function getNetworkStatus(): Promise<boolean> {
  const s = (await invoke("get_network_status")) as { isOnline?: unknown } | null;
  return s?.isOnline === true;
}
