import { useQueryClient } from "@tanstack/react-query";
import { FileTextIcon, PencilIcon, WalletIcon, WrenchIcon } from "lucide-react";
import { useState } from "react";
import type * as React from "react";
import { ConfirmDeleteDialog } from "@/components/list/confirm-dialog";
import { notaKeys } from "@/entities/nota/keys";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Skeleton } from "@/components/ui/small";
import { formatCalendarDay } from "@/lib/calendar-day";
import { RIGHTS } from "@/lib/rights";
import { useAuthStore } from "@/stores/auth-store";
import { useNetworkStatus } from "@/lib/network-status";
import { useRemoveNotaItem } from "../../api/nota-item-writes";
import { useNota } from "../../api/queries";
import type { Nota } from "../../api/types";
import { usePaymentDone } from "../../hooks/use-payment-done";
import type { NotaDisplayRow } from "../../lib/display-rows";
import { canEditNota, canKoreksiNota, canPayNota, canRemoveNotaItem } from "../../lib/labels";
import { openNotaVerifikasiWindow } from "../../lib/windows";
import { EditNotaDialog } from "../edit/edit-nota-dialog";
import { KoreksiNotaDialog } from "../koreksi/koreksi-nota-dialog";
import { NotaStatusBadge } from "../nota-status-badge";
import { PembayaranDialog } from "../pembayaran/pembayaran-dialog";
import { NotaPrintPreviewDialog } from "../print/nota-print-preview-dialog";
import { ApprovalsCard, Fact, ItemsCard, PaymentsCard, PotonganCard, TotalsPanel } from "./detail-sections";
import { RevisionHandback } from "./revision-handback";
import { errorKind } from "@/shell/errors";

type Open = "edit" | "koreksi" | "print" | "bayar" | null;

/** Who may take a delivery off a nota that is still being approved: the back end asks nota:update. */
function useMayRemoveItems(nota: Nota | undefined): boolean {
  const hasPermission = useAuthStore((s) => s.hasPermission);
  if (!nota || !canRemoveNotaItem(nota)) return false;
  return hasPermission(RIGHTS.nota.update);
}

function Message({ lines, button, onClick }: { lines: string[]; button: string; onClick: () => void }) {
  return (
    <Card>
      <CardContent className="space-y-3 py-8 text-center">
        {lines.map((l) => (
          <p key={l} className="text-muted-foreground first:font-medium first:text-foreground">
            {l}
          </p>
        ))}
        <Button variant="outline" onClick={onClick}>
          {button}
        </Button>
      </CardContent>
    </Card>
  );
}

export function NotaDetailPage({ notaId }: { notaId?: string }) {
  const client = useQueryClient();
  const online = useNetworkStatus().isOnline;
  const query = useNota(notaId);
  const nota = query.data;
  const [open, setOpen] = useState<Open>(null);
  const [toRemove, setToRemove] = useState<NotaDisplayRow | null>(null);
  const mayRemove = useMayRemoveItems(nota);
  const mayUpdate = useAuthStore((s) => s.hasPermission(RIGHTS.nota.update));
  const paymentDone = usePaymentDone();

  const refreshNota = () => client.invalidateQueries({ queryKey: notaKeys.one(notaId ?? "") });
  const refreshAll = () => {
    void refreshNota();
    void client.invalidateQueries({ queryKey: notaKeys.lists });
  };
  const removeItem = useRemoveNotaItem(notaId ?? "", () => setToRemove(null));

  if (!notaId) return <div className="p-6 text-muted-foreground">ID nota tidak ditemukan.</div>;

  let body: React.ReactNode;
  const notFound = errorKind(query.error) === "not_found";
  if (query.isLoading) {
    body = (
      <div className="space-y-4">
        <Skeleton className="h-40 w-full" />
        <Skeleton className="h-64 w-full" />
      </div>
    );
  } else if (notFound || (!query.error && !nota)) {
    body = (
      <Message
        lines={["Nota tidak ditemukan", ...(online ? [] : ["Sistem sedang offline. Data mungkin belum ter-sync ke local database."])]}
        button="Refresh"
        onClick={() => void refreshNota()}
      />
    );
  } else if (query.error || !nota) {
    body = (
      <Message
        lines={[
          query.error instanceof Error ? `Error: ${query.error.message}` : "Gagal memuat nota",
          ...(online ? [] : ["Sistem sedang offline. Pastikan data sudah ter-sync ke local database."]),
        ]}
        button="Coba Lagi"
        onClick={() => void refreshNota()}
      />
    );
  } else {
    const payable = canPayNota(nota) && (nota.sisaBelumBayar ?? 0) > 0;
    const pay = () => {
      if (!openNotaVerifikasiWindow(nota)) setOpen("bayar");
    };
    body = (
      <div className="space-y-4">
        <Card>
          <CardHeader className="flex flex-row flex-wrap items-center justify-between gap-2">
            <CardTitle>Informasi Nota</CardTitle>
            <div className="flex flex-wrap gap-2">
              {canEditNota(nota) && mayUpdate && (
                <Button variant="outline" onClick={() => setOpen("edit")}>
                  <PencilIcon />
                  Edit
                </Button>
              )}
              {canKoreksiNota(nota) && mayUpdate && (
                <Button variant="outline" onClick={() => setOpen("koreksi")}>
                  <WrenchIcon />
                  Koreksi
                </Button>
              )}
              <Button variant="outline" onClick={() => setOpen("print")}>
                <FileTextIcon />
                Export / Print
              </Button>
              {payable && (
                <Button onClick={pay}>
                  <WalletIcon />
                  Verifikasi Pembayaran
                </Button>
              )}
            </div>
          </CardHeader>
          <CardContent className="space-y-4">
            <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-4">
              <Fact label="No Nota">{nota.noNota}</Fact>
              <Fact label="Tanggal">{formatCalendarDay(nota.tanggalNota, "dd MMMM yyyy")}</Fact>
              <Fact label="Relasi">{nota.supplier?.nama || "-"}</Fact>
              <Fact label="Status">
                <NotaStatusBadge status={nota.status} />
              </Fact>
            </div>
            <TotalsPanel nota={nota} />
          </CardContent>
        </Card>
        <RevisionHandback nota={nota} onDone={refreshAll} />
        <ItemsCard nota={nota} canRemove={mayRemove} onRemove={setToRemove} />
        {(nota.potongan?.length ?? 0) > 0 && <PotonganCard potongan={nota.potongan ?? []} />}
        {(nota.pembayaran?.length ?? 0) > 0 && <PaymentsCard nota={nota} />}
        {(nota.approvals?.length ?? 0) > 0 && <ApprovalsCard approvals={nota.approvals ?? []} />}

        <EditNotaDialog nota={nota} open={open === "edit"} onOpenChange={(o) => setOpen(o ? "edit" : null)} onSuccess={refreshAll} />
        <KoreksiNotaDialog nota={nota} open={open === "koreksi"} onOpenChange={(o) => setOpen(o ? "koreksi" : null)} onSuccess={refreshAll} />
        <NotaPrintPreviewDialog nota={nota} open={open === "print"} onOpenChange={(o) => setOpen(o ? "print" : null)} />
        {open === "bayar" && (
          <PembayaranDialog
            nota={nota}
            open
            onOpenChange={(o) => !o && setOpen(null)}
            onSuccess={(r) => {
              setOpen(null);
              void refreshNota();
              paymentDone(r);
            }}
          />
        )}
        <ConfirmDeleteDialog
          open={toRemove !== null}
          title="Hapus Item Reflas?"
          description={
            'Item reflas ini akan dikeluarkan dari nota. Nilai nota akan dihitung ulang. Status reflas akan dikembalikan ke "Belum Dinota" sehingga bisa dimasukkan ke nota lain.'
          }
          isPending={removeItem.isPending}
          confirmLabel="Hapus Item"
          pendingLabel="Menghapus..."
          onConfirm={() => toRemove && removeItem.mutate(toRemove)}
          onCancel={() => setToRemove(null)}
        />
      </div>
    );
  }

  return (
    <div className="space-y-4 p-6">
      <h1 className="text-2xl font-bold tracking-tight">{nota ? `Detail Nota - ${nota.noNota}` : query.isLoading ? "Loading..." : "Detail Nota"}</h1>
      {body}
    </div>
  );
}
