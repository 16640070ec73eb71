import { invoke } from "@/shell";
import type { NetworkStatusReads } from "@/lib/network-status";

/** The monitor's verdict and the sync manager's state, read once by the status provider. */
export const networkStatusReads: NetworkStatusReads = {
  network: () => invoke("get_network_status"),
  sync: () => invoke("get_sync_status_v2"),
};
