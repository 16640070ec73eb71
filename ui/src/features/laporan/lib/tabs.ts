// The tabs of the purchase report page, read from its address (the route reads it before the
// page's code loads).

export type PembelianTbsTab = "reflas-nota" | "produksi";

/** The open tab named by the address: "produksi", anything else the reflas-and-nota view. */
export function pembelianTbsTab(value: unknown): PembelianTbsTab {
  return value === "produksi" ? "produksi" : "reflas-nota";
}
