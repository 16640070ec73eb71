import { invoke } from "@/shell";
import { listFilters } from "@/lib/paging";
import { asList } from "@/lib/records";

export interface ManualPaymentRecord {
  ptId: string;
  tanggal: string;
  jumlah: number;
  keterangan?: string;
  buktiFile: string;
  createdBy: string;
}

/** Saved on the server when it can be reached, else kept on the device and queued. */
export function createPembayaranMillManual(record: ManualPaymentRecord) {
  return invoke("save_pembayaran_mill_manual", { data: { ...record, id: null } });
}

export interface ManualPaymentFilters {
  ptId?: string;
  millId?: string;
  tanggalFrom?: string;
  tanggalTo?: string;
}

/** The manual mill payments of a company, server first; {data: rows}. */
export async function getPembayaranMillManual(f: ManualPaymentFilters = {}): Promise<{ data: unknown[] }> {
  const filters = listFilters({ ptId: f.ptId, millId: f.millId, tanggalFrom: f.tanggalFrom, tanggalTo: f.tanggalTo });
  return { data: asList(await invoke("get_pembayaran_mill_manual", { filters })) };
}
