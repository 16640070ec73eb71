import type { DataHealthSummary } from "@/entities/data-health/api";

// The three repair steps go in order: a mill without a company keeps its deliveries from a
// company and a price, and a delivery without them keeps the BA from a mill.

export interface DataHealthSteps {
  total: number;
  millTanpaPt: number;
  reflasBermasalah: number;
  reflasTanpaPt: number;
  reflasTanpaHargaKontrak: number;
  baTanpaMill: number;
  baKembar: number;
  step2Lock: string | null;
  step3Lock: string | null;
}

const n = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export function dataHealthSteps(summary: DataHealthSummary): DataHealthSteps {
  const i = summary.issues ?? {};
  const s1 = n(i.millTanpaPt);
  const s2 = n(i.reflasBermasalah);
  return {
    total: n(summary.totalIssues),
    millTanpaPt: s1,
    reflasBermasalah: s2,
    reflasTanpaPt: n(i.reflasTanpaPt),
    reflasTanpaHargaKontrak: n(i.reflasTanpaHargaKontrak),
    baTanpaMill: n(i.baTanpaMill),
    baKembar: n(i.baKembar),
    step2Lock: s1 > 0 ? "Selesaikan Langkah 1 (Mill tanpa PT) dulu." : null,
    step3Lock: s1 > 0 ? "Selesaikan Langkah 1 & 2 dulu." : s2 > 0 ? "Selesaikan Langkah 2 (Reflas tanpa PT/harga) dulu." : null,
  };
}

/** The delivery list's filters for one problem delivery: its number, and its day when it has one. */
export function reflasJump(row: { noReflas: string; tanggalReflas?: string | null }) {
  const day = row.tanggalReflas ? row.tanggalReflas.slice(0, 10) : null;
  return day ? { search: row.noReflas, tanggalFrom: day, tanggalTo: day } : { search: row.noReflas };
}
