// The mills' transfers and the company's pool on the server, called straight with the session's
// token; nothing is kept on the device. Each write carries the key of the user's action, so the
// same action pressed again after a lost answer moves the money once.
import { newActionKey } from "@/lib/action-key";
import { restRead, restWrite } from "@/lib/rest";

export type Komponen = "keduanya" | "tbs" | "ppn";

export const KOMPONEN_LABELS: Record<Komponen, string> = { keduanya: "Keduanya", tbs: "Buah/TBS", ppn: "PPN" };

export interface Transfer {
  id: string;
  tanggal?: string;
  jumlah?: number;
  keterangan?: string | null;
  buktiPath?: string | null;
}

export interface NewTransfer {
  ptId: string;
  millId: null;
  tanggal: string;
  jumlah: number;
  keterangan: string | null;
  buktiPath: string;
}

export interface PoolAllocation {
  beritaAcaraId: string;
  periodeAwal?: string;
  periodeAkhir?: string;
  millKode?: string | null;
  millNama?: string | null;
  statusPembayaran?: string;
  reflasClosed?: number;
  reflasTotal?: number;
  committed?: number;
  totalTagihan?: number;
  committedTbs?: number;
  tagihanTbs?: number;
  sisaTbs?: number;
  committedPpn?: number;
  tagihanPpn?: number;
  sisaPpn?: number;
}

export interface Pool {
  poolMasuk?: number;
  poolTerpakai?: number;
  poolSisa?: number;
  poolUsedPercent?: number;
  alokasiPerBa?: PoolAllocation[];
  topUps?: Transfer[];
}

export interface SnapPreview {
  delta?: number;
  reflasCount?: number;
  returnedToPool?: number;
  nextReflasMinTagihan?: number;
}

export interface AutoAllocateItem {
  beritaAcaraId: string;
  periodeAwal?: string;
  periodeAkhir?: string;
  millKode?: string | null;
  millNama?: string | null;
  reflasCount?: number;
  delta?: number;
}

export interface AutoAllocate {
  poolSisaBefore?: number;
  totalDelta?: number;
  poolSisaAfter?: number;
  baCount?: number;
  reflasCount?: number;
  items?: AutoAllocateItem[];
}

export interface BaForAllocation {
  id: string;
  millId?: string;
  periodeAwal?: string;
  periodeAkhir?: string;
  mill?: { kode?: string | null; nama?: string | null } | null;
  mills?: { kode?: string | null; nama?: string | null }[];
  millKode?: string | null;
  millNama?: string | null;
  statusPembayaran?: string;
  totalTagihan?: number;
  dpp?: number;
  ppn?: number;
  pph?: number;
  pembayaranDiterima?: number;
}

const BASE = "/buku-kas/mill-payments";
const seg = encodeURIComponent;

function komponenQuery(komponen: Komponen, millId?: string | null): string {
  return `?komponen=${seg(komponen)}${millId ? `&millId=${seg(millId)}` : ""}`;
}

export const millPaymentService = {
  create(record: NewTransfer, key: string): Promise<Transfer> {
    return restWrite("POST", BASE, key, record);
  },
  async remove(id: string, key: string): Promise<void> {
    await restWrite("DELETE", `${BASE}/${seg(id)}`, key);
  },
  getPool(ptId: string, millId?: string | null): Promise<Pool> {
    return restRead(`${BASE}/pool/${seg(ptId)}${millId ? `?millId=${seg(millId)}` : ""}`);
  },
  /** A preview changes nothing: each one is its own request. */
  previewPoolSnap(ptId: string, beritaAcaraId: string, jumlah: number, komponen: Komponen = "keduanya"): Promise<SnapPreview> {
    return restWrite("POST", `${BASE}/pool/${seg(ptId)}/preview-snap`, newActionKey(), { beritaAcaraId, jumlah, komponen });
  },
  allocatePool(ptId: string, beritaAcaraId: string, jumlah: number, komponen: Komponen, key: string): Promise<SnapPreview> {
    return restWrite("POST", `${BASE}/pool/${seg(ptId)}/allocate`, key, { beritaAcaraId, jumlah, komponen });
  },
  releaseBaFromPool(ptId: string, beritaAcaraId: string, key: string): Promise<unknown> {
    return restWrite("POST", `${BASE}/pool/${seg(ptId)}/ba/${seg(beritaAcaraId)}/release`, key);
  },
  previewAutoAllocatePool(ptId: string, millId: string | null | undefined, komponen: Komponen = "keduanya"): Promise<AutoAllocate> {
    return restRead(`${BASE}/pool/${seg(ptId)}/preview-auto-allocate${komponenQuery(komponen, millId)}`);
  },
  autoAllocatePool(ptId: string, millId: string | null | undefined, komponen: Komponen, key: string): Promise<AutoAllocate> {
    return restWrite("POST", `${BASE}/pool/${seg(ptId)}/auto-allocate${komponenQuery(komponen, millId)}`, key);
  },
};

/** The company's reconciled BA, for the manual allocation. */
export async function getBaForAllocation(ptId: string): Promise<BaForAllocation[]> {
  const list = await restRead<unknown>(`/berita-acara?ptId=${seg(ptId)}&statusRekonsiliasi=selesai&limit=100`);
  if (Array.isArray(list)) return list as BaForAllocation[];
  const inner = list && typeof list === "object" && "data" in list ? (list as { data: unknown }).data : [];
  return Array.isArray(inner) ? (inner as BaForAllocation[]) : [];
}

/** The query keys a change of money reloads. */
export const MONEY_KEYS = [
  ["mill-payment-pool"],
  // A preview of an earlier pool would offer money that is no longer there.
  ["mill-payment-pool-auto-preview"],
  ["mill-payments"],
  ["tagihan-mill"],
  ["tagihan-mill-rincian"],
  ["laporan-checklist-pembayaran"],
  ["berita-acaras-for-link-api"],
  ["reflas"],
] as const;
