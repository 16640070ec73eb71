import { invoke } from "@/shell";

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
