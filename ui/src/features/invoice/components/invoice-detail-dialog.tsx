import { useQuery } from "@tanstack/react-query";
import type * as React from "react";
import { StatusBadge } from "@/components/form/status-badge";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Skeleton } from "@/components/ui/small";
import { formatCalendarDay } from "@/lib/calendar-day";
import { formatCurrency, formatInteger } from "@/lib/format";
import { invoiceKeys, invoiceService, type Invoice } from "@/entities/invoice/api";
import { millText, periodeText } from "./invoice-text";

const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

function Field({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div>
      <div className="text-xs text-muted-foreground">{label}</div>
      <div className="font-medium">{children}</div>
    </div>
  );
}

function Money({ label, value, big }: { label: string; value: unknown; big?: boolean }) {
  return (
    <div className="flex items-center justify-between">
      <span className="text-muted-foreground">{label}</span>
      <span className={big ? "text-lg font-bold" : "font-medium"}>{formatCurrency(num(value))}</span>
    </div>
  );
}

function InvoiceBody({ inv }: { inv: Invoice }) {
  return (
    <div className="space-y-4 text-sm">
      <div className="grid grid-cols-2 gap-3">
        <Field label="No Invoice">{inv.noInvoice || "-"}</Field>
        <Field label="Status">
          <StatusBadge of="invoice" status={inv.status} />
        </Field>
        <Field label="Tanggal Invoice">{formatCalendarDay(inv.tanggalInvoice)}</Field>
        {inv.tanggalKirim && <Field label="Tanggal Kirim">{formatCalendarDay(inv.tanggalKirim)}</Field>}
        <Field label="Mill">{millText(inv)}</Field>
        <Field label="Periode">{periodeText(inv)}</Field>
      </div>
      <div className="space-y-2 rounded-md border p-3">
        <div className="font-semibold">Ringkasan Keuangan</div>
        <div className="flex items-center justify-between">
          <span className="text-muted-foreground">Total Netto</span>
          <span className="font-medium">{formatInteger(num(inv.totalNetto))} kg</span>
        </div>
        <Money label="DPP" value={inv.dpp} />
        <Money label="PPN (11%)" value={inv.ppn} />
        <Money label="PPH (0.25%)" value={inv.pph} />
        <div className="border-t pt-2">
          <Money label="Total Tagihan" value={inv.totalTagihan} big />
        </div>
      </div>
      {inv.fakturPajak && (
        <div className="grid grid-cols-2 gap-3 rounded-md border p-3">
          <div className="col-span-2 font-semibold">Faktur Pajak</div>
          <Field label="No Faktur Pajak">{inv.fakturPajak.noFakturPajak || "-"}</Field>
          <Field label="Tanggal Faktur">{formatCalendarDay(inv.fakturPajak.tanggalFakturPajak)}</Field>
        </div>
      )}
    </div>
  );
}

export function InvoiceDetailDialog({ invoiceId, onClose }: { invoiceId: string | null; onClose: () => void }) {
  const q = useQuery({
    queryKey: invoiceKeys.one(invoiceId ?? ""),
    queryFn: async () => {
      try {
        return await invoiceService.getInvoiceById(invoiceId ?? "");
      } catch (error) {
        console.error("[INVOICE-QUERY]", error);
        throw error;
      }
    },
    enabled: invoiceId !== null,
    refetchOnWindowFocus: false,
    retry: false,
  });
  return (
    <Dialog open={invoiceId !== null} onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="sm:max-w-lg" data-testid="invoice-detail-dialog">
        <DialogHeader>
          <DialogTitle>Detail Invoice</DialogTitle>
          {q.data && <DialogDescription>Informasi lengkap invoice {q.data.noInvoice}</DialogDescription>}
        </DialogHeader>
        {q.isLoading ? (
          <div className="space-y-2">
            <p className="text-sm text-muted-foreground">Memuat data invoice...</p>
            <Skeleton className="h-6 w-full" />
            <Skeleton className="h-24 w-full" />
          </div>
        ) : q.data ? (
          <InvoiceBody inv={q.data} />
        ) : (
          <p className="text-sm text-muted-foreground">Invoice tidak ditemukan</p>
        )}
      </DialogContent>
    </Dialog>
  );
}
