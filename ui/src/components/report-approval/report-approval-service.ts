import { queryOptions } from "@tanstack/react-query";
import { restRead, restWrite, toQueryString } from "@/lib/rest";

// The owner's check mark on a report, straight from the server with the session's token: the
// daily bookkeeping report ("harian", its day) and the production report ("produksi", the
// month's first day and the mill) share it.

export type JenisLaporan = "harian" | "produksi";

export interface ReportRef {
  jenisLaporan: JenisLaporan;
  /** "yyyy-MM-dd" */
  tanggalLaporan: string;
  referensiId?: string | null;
}

/** Who checked the report and when; no record means not checked. */
export interface ReportApproval {
  approvedByNama?: string | null;
  approvedAt?: string | null;
  catatan?: string | null;
  [key: string]: unknown;
}

/** The words the screens use for each kind of report. */
export const JENIS_LAPORAN_LABEL: Record<JenisLaporan, string> = {
  harian: "Laporan Harian",
  produksi: "Laporan Produksi",
};

/** The status read's answer: a record with members, or null for none. */
function approvalOrNull(answer: unknown): ReportApproval | null {
  return typeof answer === "object" && answer !== null && !Array.isArray(answer) ? (answer as ReportApproval) : null;
}

export const reportApprovalService = {
  async getStatus(ref: ReportRef): Promise<ReportApproval | null> {
    const query = toQueryString({ jenisLaporan: ref.jenisLaporan, tanggalLaporan: ref.tanggalLaporan, referensiId: ref.referensiId });
    return approvalOrNull(await restRead(`/reports/approval-status${query}`));
  },
  approve(ref: ReportRef & { catatan?: string | null }, key: string): Promise<unknown> {
    const body = { jenisLaporan: ref.jenisLaporan, tanggalLaporan: ref.tanggalLaporan, referensiId: ref.referensiId ?? null, catatan: ref.catatan ?? null };
    return restWrite("POST", "/reports/approve", key, body);
  },
  async unapprove(ref: ReportRef, key: string): Promise<void> {
    const body = { jenisLaporan: ref.jenisLaporan, tanggalLaporan: ref.tanggalLaporan, referensiId: ref.referensiId ?? null };
    await restWrite("POST", "/reports/unapprove", key, body);
  },
};

/** The name the cash book's screens use for the same service. */
export const laporanApprovalService = reportApprovalService;

export const reportApprovalKeys = {
  all: ["laporan-approval-status"] as const,
  one: (ref: ReportRef) => ["laporan-approval-status", ref.jenisLaporan, ref.tanggalLaporan, ref.referensiId ?? null] as const,
};

export const reportApprovalQuery = (ref: ReportRef) =>
  queryOptions({
    queryKey: reportApprovalKeys.one(ref),
    queryFn: () => reportApprovalService.getStatus(ref),
    enabled: ref.tanggalLaporan !== "",
  });
