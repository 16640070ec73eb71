import { useQuery } from "@tanstack/react-query";
import { getLaporanChecklistPembayaran, getTagihanMill, getTagihanMillRincian } from "@/lib/laporan-billing";
import type { TagihanMillParams } from "@/lib/laporan-billing-types";
import { millQueries } from "@/entities/mill/api";
import { perusahaanApi } from "@/entities/perusahaan/api";
import type { MillPaymentFilter } from "../hooks/use-mill-payment-filter";
import { millPaymentService } from "./mill-payment-service";

export function billingParams(f: MillPaymentFilter, o: { withDates?: boolean; manualOnly?: boolean; wholePt?: boolean } = {}): TagihanMillParams {
  const withDates = o.withDates ?? true;
  return {
    ptId: f.ptId,
    millId: o.wholePt ? null : f.millId || null,
    tanggalFrom: withDates && !o.wholePt ? f.tanggalFrom || null : null,
    tanggalTo: withDates && !o.wholePt ? f.tanggalTo || null : null,
    ppnPercent: f.ppnPercent,
    pphPercent: f.pphPercent,
    pembayaranManualOnly: o.manualOnly ?? false,
  };
}

export function useTagihanMill(p: TagihanMillParams, tag = "") {
  return useQuery({ queryKey: ["tagihan-mill", p, tag], queryFn: () => getTagihanMill(p), enabled: p.ptId !== "" });
}

export function useTagihanMillRincian(p: TagihanMillParams, tag = "") {
  return useQuery({ queryKey: ["tagihan-mill-rincian", p, tag], queryFn: () => getTagihanMillRincian(p), enabled: p.ptId !== "" });
}

export function useChecklist(ptId: string, tahun: number, tanggalFrom: string, tanggalTo: string) {
  return useQuery({
    queryKey: ["laporan-checklist-pembayaran", ptId, tahun, tanggalFrom, tanggalTo],
    queryFn: () => getLaporanChecklistPembayaran({ ptId, tahun, tanggalFrom: tanggalFrom || null, tanggalTo: tanggalTo || null }),
    enabled: ptId !== "",
    refetchOnMount: "always",
  });
}

export function usePool(ptId: string, millId: string) {
  return useQuery({
    queryKey: ["mill-payment-pool", { ptId, millId: millId || "all" }],
    queryFn: () => millPaymentService.getPool(ptId, millId || null),
    enabled: ptId !== "",
  });
}

export function useCompanies() {
  return useQuery({
    queryKey: ["perusahaan-pts"],
    queryFn: async () => (await perusahaanApi.list({ isActive: true, limit: 5000 })).data,
  });
}

export function useActiveMills(limit = 1000) {
  return useQuery(millQueries.rows({ isActive: true, limit }));
}
