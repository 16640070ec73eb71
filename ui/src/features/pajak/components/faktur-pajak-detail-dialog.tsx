import { useQuery } from "@tanstack/react-query";
import { Badge } from "@/components/ui/badge";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Skeleton } from "@/components/ui/small";
import { formatCurrency, formatDate } from "@/lib/format";
import { cn } from "@/lib/utils";
import { beritaAcaraKeys, beritaAcaraService } from "@/entities/berita-acara/api";
import { amountOf, selisihClass } from "../lib/pajak-rules";
import { EfakturImportCard } from "./efaktur-import-card";

export function FakturPajakDetailDialog({ id, onClose }: { id: string | null; onClose: () => void }) {
  const detail = useQuery({
    queryKey: [...beritaAcaraKeys.fakturPajakTagihanDetail, id],
    queryFn: () => beritaAcaraService.getFakturPajakTagihanDetail(id ?? ""),
    enabled: id !== null,
  });
  const d = detail.data;
  const tagihan = d?.tagihan ?? {};
  const ba = d?.beritaAcara ?? null;
  const selisih = amountOf(tagihan.selisih);
  return (
    <Dialog open={id !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-h-[90vh] overflow-y-auto sm:max-w-2xl">
        <DialogHeader>
          <DialogTitle>Detail e-Faktur Pajak</DialogTitle>
          <DialogDescription>Input nomor &amp; file e-Faktur DJP (Coretax), bandingkan tagihan BA vs e-Faktur.</DialogDescription>
        </DialogHeader>
        {detail.isLoading ? (
          <div className="space-y-2">
            <Skeleton className="h-24 w-full" />
            <Skeleton className="h-16 w-full" />
          </div>
        ) : d ? (
          <div className="space-y-4">
            <EfakturImportCard
              key={d.fakturPajak?.id ?? ""}
              fakturPajakId={d.fakturPajak?.id ?? id ?? ""}
              baId={ba?.id ?? ""}
              initial={{
                noFakturPajakDjp: tagihan.noFakturPajakDjp ?? null,
                eFakturTanggal: tagihan.eFakturTanggal ?? null,
                eFakturPath: tagihan.eFakturPath ?? null,
                totalTagihanEfaktur: tagihan.totalTagihanEfaktur ?? null,
              }}
            />
            <div className="grid grid-cols-[auto_1fr] items-center gap-x-4 gap-y-2 text-sm">
              <span className="text-muted-foreground">No Faktur Pajak</span>
              <span className="font-medium">{d.fakturPajak?.noFakturPajak || "-"}</span>
              <span className="text-muted-foreground">Status</span>
              <span>
                <Badge variant="secondary">{d.fakturPajak?.status || "-"}</Badge>
              </span>
              {ba && (
                <>
                  <span className="text-muted-foreground">Periode BA</span>
                  <span>
                    {formatDate(ba.periodeAwal ?? null)} – {formatDate(ba.periodeAkhir ?? null)}
                  </span>
                </>
              )}
            </div>
            <div className="rounded-md border p-3">
              <div className="text-sm font-semibold">Tagihan BA vs e-Faktur</div>
              <p className="mb-2 text-xs text-muted-foreground">Tagihan BA = DPP + PPN − PPH (dari BA/Invoice). e-Faktur = dari dokumen DJP.</p>
              <div className="grid grid-cols-3 gap-2 text-sm">
                <div>
                  <div className="text-muted-foreground">Tagihan BA</div>
                  <div className="tabular-nums">{formatCurrency(amountOf(tagihan.totalTagihanBa))}</div>
                </div>
                <div>
                  <div className="text-muted-foreground">e-Faktur</div>
                  <div className="tabular-nums">{formatCurrency(amountOf(tagihan.totalTagihanEfaktur))}</div>
                </div>
                <div>
                  <div className="text-muted-foreground">Selisih</div>
                  <div className={cn("tabular-nums", selisihClass(selisih))} data-testid="efaktur-selisih">
                    {formatCurrency(selisih)}
                  </div>
                </div>
              </div>
            </div>
          </div>
        ) : null}
      </DialogContent>
    </Dialog>
  );
}
