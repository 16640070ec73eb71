import { AlertTriangleIcon, WifiOffIcon } from "lucide-react";
import { Alert, AlertDescription, AlertTitle } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Label } from "@/components/ui/label";
import { Textarea } from "@/components/ui/textarea";
import { formatCurrency } from "@/lib/format";
import { toast } from "@/lib/toast";
import { cn } from "@/lib/utils";
import { useAuthStore } from "@/stores/auth-store";
import { useNetworkStatus } from "@/lib/network-status";
import { kasBalance, useKasList } from "../../api/get-kas";
import { useNotaKategoriId } from "../../api/get-settings";
import { useTodayBlocked } from "../../api/get-tutup-buku-blocking";
import { activeAccounts, supplierAccounts, useCompanyBankAccounts, useSupplierForPayment } from "../../api/payment-accounts";
import { useNota } from "../../api/queries";
import type { Nota } from "../../api/types";
import { useVerifyPayment } from "../../api/verify-payment";
import { usePaymentForm } from "../../hooks/use-payment-form";
import { usePaymentProofs } from "../../hooks/use-payment-proofs";
import { canPayNota, notaStatusLabel } from "../../lib/labels";
import { proofOnlyPayment, remainingOf } from "../../lib/payment-rules";
import { PaymentFields } from "./payment-fields";
import { ProofPicker } from "./payment-proofs";
import { History, RecordedPayment, Section, Summary } from "./payment-summary";

export interface PembayaranDialogProps {
  nota: Nota;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onSuccess?: (result: { newStatus?: string }) => void;
  /** Laid out as the page of the verification window instead of a modal. */
  standalone?: boolean;
}

const OFFLINE_TEXT = "Pembayaran membutuhkan koneksi ke server. Hubungkan kembali ke server untuk memverifikasi pembayaran.";
const TITLE = "Verifikasi Pembayaran";

export function PembayaranDialog(props: PembayaranDialogProps) {
  const { open, onOpenChange, standalone = false } = props;
  if (standalone) return open ? <PaymentContent {...props} key={props.nota.id} /> : null;
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent size="lg" className="max-h-[92vh] overflow-y-auto">
        {/* Unmounted while closed: every opening starts from an empty form. */}
        {open && <PaymentContent {...props} key={props.nota.id} />}
      </DialogContent>
    </Dialog>
  );
}

function PaymentContent({ nota, onOpenChange, onSuccess, standalone = false }: PembayaranDialogProps) {
  const online = useNetworkStatus().isOnline;
  const userId = useAuthStore((s) => s.user?.id);

  const detailQuery = useNota(nota.id);
  const detail = detailQuery.data;
  const shown = detail ?? nota;
  const pending = proofOnlyPayment(detail?.pembayaran);
  const proofOnly = pending !== undefined;
  const payable = canPayNota(shown);

  const supplierId = shown.supplier?.id ?? shown.supplierId;
  const supplierQuery = useSupplierForPayment(supplierId, true);
  const companyQuery = useCompanyBankAccounts(true);
  const companyActive = activeAccounts(companyQuery.data ?? []);
  const supplierOffered = supplierAccounts(supplierQuery.data, companyQuery.data ?? []);

  const remaining = remainingOf(nota);
  const form = usePaymentForm(remaining, supplierOffered);
  const proofs = usePaymentProofs();
  const mutation = useVerifyPayment({ notaId: nota.id, proofOnly, onSuccess, close: () => onOpenChange(false) });
  const busy = mutation.isPending;
  // Today's books, whatever payment date is chosen: a closed day takes no payment at all.
  const dayClosed = useTodayBlocked(true);
  const kategoriId = useNotaKategoriId();
  const balance = kasBalance(useKasList().data, kategoriId);

  const nothingToPay = !proofOnly && remaining <= 0;
  const blocked = !online || !payable || nothingToPay || detailQuery.isLoading || dayClosed;

  const submit = () => {
    if (!online) {
      toast.error(OFFLINE_TEXT);
      return;
    }
    if (blocked || busy) return;
    if (!userId) {
      toast.error("User not authenticated");
      return;
    }
    const first = proofs.proofs[0];
    if (proofOnly) {
      if (!first) {
        toast.error("Bukti foto pembayaran wajib diupload");
        return;
      }
      console.log("[PAYMENT-DIALOG] verifying recorded payment", { notaId: nota.id, pembayaranId: pending.id });
      mutation.mutate({ pembayaranId: pending.id, buktiFotoBase64: first.dataUrl });
      return;
    }
    const made = form.request({ proofCount: proofs.proofs.length, companyAccountIds: companyActive.map((a) => a.id) }, first?.dataUrl);
    if ("refusal" in made) {
      toast.error(made.refusal);
      return;
    }
    const { amount, metode } = form.values;
    console.log("[PAYMENT-DIALOG] recording payment", { notaId: nota.id, jumlahBayar: amount, metodeBayar: metode, proofs: proofs.proofs.length });
    mutation.mutate(made.input);
  };

  const description = detailQuery.isLoading
    ? "Memuat detail nota..."
    : proofOnly
      ? `Pembayaran ${formatCurrency(pending.jumlahBayar)} (dari Buat Nota) menunggu verifikasi. Upload foto bukti saja — nominal dan metode sudah tercatat.`
      : `Upload bukti foto + nominal untuk nota ${shown.noNota}. Modal akan dipotong setelah verifikasi berhasil.`;

  const header = standalone ? (
    <div className="space-y-1">
      <h1 className="text-xl font-semibold">{TITLE}</h1>
      <p className="text-sm text-muted-foreground">{description}</p>
    </div>
  ) : (
    <DialogHeader>
      <DialogTitle>{TITLE}</DialogTitle>
      <DialogDescription>{description}</DialogDescription>
    </DialogHeader>
  );

  if (detailQuery.isLoading) {
    return (
      <div className={cn(standalone && "mx-auto max-w-6xl p-6")}>
        {header}
        <p className="py-10 text-center text-sm text-muted-foreground">Memuat detail nota...</p>
      </div>
    );
  }

  const left = (
    <>
      <Summary
        nota={shown}
        pending={pending}
        remaining={remaining}
        cash={!proofOnly && form.values.metode === "cash" ? { balance, amount: form.values.amount, categorySet: kategoriId !== null } : undefined}
      />
      <History payments={shown.pembayaran} />
      {pending && <RecordedPayment payment={pending} />}
    </>
  );

  const right = (
    <>
      <PaymentAlerts online={online} payable={payable} nothingToPay={nothingToPay} status={shown.status} dayClosed={dayClosed} />
      {!proofOnly && <PaymentFields form={form} supplierAccounts={supplierOffered} companyAccounts={companyActive} cashBalance={balance} />}
      <Section title="Bukti & Keterangan">
        <ProofPicker proofs={proofs.proofs} onAdd={(f) => void proofs.add(f)} onPaste={() => void proofs.paste()} onRemove={proofs.remove} />
        {!proofOnly && (
          <div className="space-y-2">
            <Label htmlFor="keterangan">Keterangan</Label>
            <Textarea
              id="keterangan"
              rows={3}
              maxLength={1000}
              placeholder="Tambahkan keterangan jika diperlukan..."
              value={form.values.keterangan}
              onChange={(e) => form.setKeterangan(e.target.value)}
            />
          </div>
        )}
      </Section>
      <div className="flex justify-end gap-2">
        <Button type="button" variant="outline" disabled={busy || dayClosed} onClick={() => onOpenChange(false)}>
          Batal
        </Button>
        <Button type="button" disabled={busy || blocked} onClick={submit} data-testid="payment-submit">
          {busy ? "Memverifikasi..." : "Verifikasi & Potong Modal"}
        </Button>
      </div>
    </>
  );

  return (
    <div className={cn(standalone && "mx-auto max-w-6xl space-y-4 p-6")} data-testid="pembayaran-dialog">
      {header}
      {standalone ? (
        <div className="grid gap-4 lg:grid-cols-[2fr_3fr]">
          <div className="space-y-4">{left}</div>
          <div className="space-y-4">{right}</div>
        </div>
      ) : (
        <div className="mt-4 space-y-4">
          {left}
          {right}
        </div>
      )}
    </div>
  );
}

/** Why the payment cannot be sent now, if it cannot. */
function PaymentAlerts({
  online,
  payable,
  nothingToPay,
  status,
  dayClosed,
}: {
  online: boolean;
  payable: boolean;
  nothingToPay: boolean;
  status: string;
  dayClosed: boolean;
}) {
  return (
    <>
      {dayClosed && (
        <Alert variant="destructive" data-testid="payment-day-closed">
          <AlertTriangleIcon />
          <AlertTitle>Tutup Buku Belum Dilakukan</AlertTitle>
          <AlertDescription>
            Tidak dapat melakukan pembayaran nota karena tutup buku hari sebelumnya belum dilakukan. Silakan lakukan tutup buku terlebih dahulu
            di halaman Laporan Harian Pembukuan.
          </AlertDescription>
        </Alert>
      )}
      {!online && (
        <Alert className="border-amber-300 bg-amber-50 text-amber-900" data-testid="payment-offline">
          <WifiOffIcon />
          <AlertTitle>Sistem Offline</AlertTitle>
          <AlertDescription className="text-amber-900">{OFFLINE_TEXT}</AlertDescription>
        </Alert>
      )}
      {!payable && (
        <Alert variant="destructive" data-testid="payment-not-payable">
          <AlertTriangleIcon />
          <AlertTitle>Nota Belum Dapat Dibayar</AlertTitle>
          <AlertDescription>
            {`Nota ini berstatus ${notaStatusLabel(status)}. Pembayaran hanya dapat dilakukan untuk nota berstatus Siap Bayar atau Sebagian Terverifikasi.`}
          </AlertDescription>
        </Alert>
      )}
      {payable && nothingToPay && (
        <Alert data-testid="payment-nothing-to-pay">
          <AlertTriangleIcon />
          <AlertTitle>Tidak Ada Sisa Tagihan</AlertTitle>
          <AlertDescription>Nota ini tidak memiliki sisa tagihan yang perlu dibayar.</AlertDescription>
        </Alert>
      )}
    </>
  );
}
