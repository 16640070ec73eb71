import { useMutation, useQueryClient } from "@tanstack/react-query";
import { AlertTriangleIcon, ClipboardPasteIcon, FileTextIcon, PlusIcon, Trash2Icon, UploadIcon, WifiOffIcon, XIcon } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import type * as React from "react";
import { PhotoViewer } from "@/components/photo-viewer";
import { Alert, AlertDescription, AlertTitle } from "@/components/ui/alert";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { Textarea } from "@/components/ui/textarea";
import { notaKeys } from "@/entities/nota/keys";
import { useActionKeys } from "@/lib/action-key";
import { getErrorMessage } from "@/lib/errors";
import { setLocalAction } from "@/lib/local-actions";
import { formatCurrency, formatDate, terbilang } from "@/lib/format";
import { pasteImageFromClipboard, readAsDataUrl } from "@/lib/paste-image";
import { toast } from "@/lib/toast";
import { cn } from "@/lib/utils";
import { useAuthStore } from "@/stores/auth-store";
import { useOnlineStore } from "@/stores/online-store";
import { notaService, type VerifyPembayaranInput, type VerifyPembayaranResult } from "../../api/nota-service";
import {
  activeAccounts,
  supplierAccounts,
  useCompanyBankAccounts,
  useSupplierForPayment,
  type AccountChoice,
} from "../../api/payment-accounts";
import { useNota } from "../../api/queries";
import type { Nota, Pembayaran } from "../../api/types";
import { canPayNota, MetodeBayarLabels, notaStatusLabel } from "../../lib/labels";
import {
  anggapLunasOffered,
  dateTimeInputValue,
  deductionsToSend,
  deductionTotal,
  defaultAmount,
  fromDateTimeInput,
  MAX_DEDUCTION_ROWS,
  MAX_PROOFS,
  notaDeductions,
  paymentRefusal,
  paymentTimestamp,
  proofOnlyPayment,
  proofRefusal,
  remainingOf,
  restAfter,
  typedAmount,
  type DeductionRow,
  type FieldErrors,
} from "../../lib/payment-rules";

export interface PembayaranDialogProps {
  nota: Nota;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onSuccess?: (result: { newStatus?: string }) => void;
  /** Laid out as the page of the verification window instead of a modal. */
  standalone?: boolean;
  /** The server's reachability as the page knows it; without it the browser's flag. */
  isOnline?: boolean;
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

interface Proof {
  file: File;
  dataUrl: string;
}

let rowSeq = 0;
const newRow = (): DeductionRow => ({ key: `potongan-${++rowSeq}`, jenisPotongan: "", nominal: 0, keterangan: "" });
const thousands = (n: number) => (n > 0 ? new Intl.NumberFormat("id-ID").format(n) : "");
const accountLabel = (a: AccountChoice) => `${a.namaBank} - ${a.noRekening} (${a.atasNama})`;

function PaymentContent({ nota, onOpenChange, onSuccess, standalone = false, isOnline }: PembayaranDialogProps) {
  const queryClient = useQueryClient();
  const browserOnline = useOnlineStore((s) => s.isOnline);
  const online = isOnline ?? browserOnline;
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
  const [tanggal, setTanggal] = useState(() => dateTimeInputValue(new Date()));
  const [amount, setAmount] = useState(() => defaultAmount(remaining, 0));
  const [metode, setMetode] = useState<"cash" | "transfer" | "">("");
  const [bankAccountId, setBankAccountId] = useState("");
  const [companyBankAccountId, setCompanyBankAccountId] = useState("");
  const [keterangan, setKeterangan] = useState("");
  const [anggapLunas, setAnggapLunas] = useState(false);
  const [rows, setRows] = useState<DeductionRow[]>([]);
  const [proofs, setProofs] = useState<Proof[]>([]);
  const [errors, setErrors] = useState<FieldErrors>({});
  const [zoomed, setZoomed] = useState<number | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  const cuts = deductionTotal(rows);
  const rest = restAfter(remaining, amount, cuts);

  // The amount follows the remaining amount when the opener's nota changes.
  const [lastRemaining, setLastRemaining] = useState(remaining);
  if (lastRemaining !== remaining) {
    setLastRemaining(remaining);
    setAmount(defaultAmount(remaining, cuts));
    setAnggapLunas(false);
  }

  const applyAmount = (next: number, nextCuts: number) => {
    setAmount(next);
    if (!anggapLunasOffered(restAfter(remaining, next, nextCuts))) setAnggapLunas(false);
  };
  const changeRows = (next: DeductionRow[]) => {
    setRows(next);
    const nextCuts = deductionTotal(next);
    applyAmount(defaultAmount(remaining, nextCuts), nextCuts);
  };

  const chooseMetode = (value: string | undefined) => {
    const m = value === "cash" || value === "transfer" ? value : "";
    setMetode(m);
    if (m === "transfer" && !bankAccountId && supplierOffered[0]) setBankAccountId(supplierOffered[0].id);
    if (m === "cash") {
      setBankAccountId("");
      setCompanyBankAccountId("");
    }
  };

  const addProof = async (file: File) => {
    const refusal = proofRefusal(file, proofs.length);
    if (refusal) {
      toast.error(refusal);
      return;
    }
    try {
      const dataUrl = await readAsDataUrl(file);
      setProofs((p) => (p.length >= MAX_PROOFS ? p : [...p, { file, dataUrl }]));
    } catch (error) {
      toast.error(getErrorMessage(error, "Gagal membaca file"));
    }
  };

  const paste = async () => {
    if (proofs.length >= MAX_PROOFS) {
      toast.error("Maksimal 2 foto");
      return;
    }
    const r = await pasteImageFromClipboard();
    if (r.kind === "none") toast.error("Tidak ada gambar di clipboard");
    else if (r.kind === "too-large") toast.error("Ukuran file maksimal 5MB");
    else if (r.kind === "not-image") toast.error("File harus berupa gambar");
    else {
      setProofs((p) => (p.length >= MAX_PROOFS ? p : [...p, { file: r.file, dataUrl: r.dataUrl }]));
      toast.success("Foto berhasil dipaste");
    }
  };

  // Ctrl+V anywhere in the window pastes a proof, except into a text field.
  const pasteRef = useRef(paste);
  useEffect(() => {
    pasteRef.current = paste;
  });
  useEffect(() => {
    const onKeyDown = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey) || e.key.toLowerCase() !== "v") return;
      const target = e.target instanceof HTMLElement ? e.target : null;
      if (target?.closest("input, textarea, [contenteditable=true]")) return;
      e.preventDefault();
      void pasteRef.current();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);

  const actionKeys = useActionKeys();
  const mutation = useMutation({
    // The same payment sent again after a lost answer is booked once, under the same key.
    mutationFn: (input: VerifyPembayaranInput) =>
      notaService.verifyPembayaran(nota.id, { ...input, idempotencyKey: actionKeys.keyFor({ notaId: nota.id, ...input }) }),
    onSettled: (_answer, error) => actionKeys.settle(error ?? undefined),
    onSuccess: (result: VerifyPembayaranResult) => {
      console.log("[PAYMENT-DIALOG] verification success", { notaId: nota.id, newStatus: result.newStatus });
      // The server's echo of this payment is not announced back to the one who made it.
      setLocalAction("payment_added", nota.id);
      setLocalAction("nota_status_changed", nota.id);
      if (result.warning) toast.warning(result.warning);
      else toast.success("Verifikasi pembayaran berhasil — modal telah dipotong");
      try {
        if (!standalone) {
          void queryClient.invalidateQueries({ queryKey: notaKeys.one(nota.id) });
          void queryClient.invalidateQueries({ queryKey: notaKeys.lists });
          void queryClient.invalidateQueries({ queryKey: ["alokasi-modal-history"] });
          void queryClient.refetchQueries({ queryKey: ["kas"] });
          console.log("[PAYMENT-DIALOG] caches marked stale");
        }
        onSuccess?.({ newStatus: result.newStatus });
      } catch (error) {
        console.error("[PAYMENT-DIALOG] after-success step failed:", getErrorMessage(error));
      } finally {
        onOpenChange(false);
      }
    },
    onError: (error) => {
      console.error("[PAYMENT-DIALOG] verification failed:", getErrorMessage(error));
      toast.error(getErrorMessage(error, proofOnly ? "Gagal verifikasi pembayaran" : "Gagal menambah pembayaran"));
    },
  });
  const busy = mutation.isPending;

  const nothingToPay = !proofOnly && remaining <= 0;
  const blocked = !online || !payable || nothingToPay || detailQuery.isLoading;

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
    const first = proofs[0];
    if (proofOnly) {
      if (!first) {
        toast.error("Bukti foto pembayaran wajib diupload");
        return;
      }
      console.log("[PAYMENT-DIALOG] verifying recorded payment", { notaId: nota.id, pembayaranId: pending.id });
      mutation.mutate({ pembayaranId: pending.id, buktiFotoBase64: first.dataUrl });
      return;
    }
    const form = { tanggalBayar: fromDateTimeInput(tanggal), jumlahBayar: amount, metodeBayar: metode, bankAccountId, companyBankAccountId, anggapLunas };
    const refusal = paymentRefusal(form, {
      remaining,
      cuts,
      proofCount: proofs.length,
      supplierAccountIds: supplierOffered.map((a) => a.id),
      companyAccountIds: companyActive.map((a) => a.id),
    });
    setErrors(refusal?.fields ?? {});
    if (refusal || !first || !form.tanggalBayar) {
      toast.error(refusal?.message ?? "Bukti foto pembayaran wajib diupload");
      return;
    }
    const transfer = metode === "transfer";
    console.log("[PAYMENT-DIALOG] recording payment", { notaId: nota.id, jumlahBayar: amount, metodeBayar: metode, proofs: proofs.length });
    mutation.mutate({
      pembayaranId: null,
      jumlahBayar: Math.round(amount),
      metodeBayar: metode,
      bankAccountId: transfer ? bankAccountId : null,
      jenisTransfer: null,
      companyBankAccountId: transfer ? companyBankAccountId : null,
      tanggalBayar: paymentTimestamp(form.tanggalBayar),
      buktiFotoBase64: first.dataUrl,
      keterangan: keterangan.trim() || null,
      potongan: deductionsToSend(rows),
      anggapLunas,
    });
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
      <Summary nota={shown} pending={pending} remaining={remaining} />
      <History payments={shown.pembayaran} />
      {pending && <RecordedPayment payment={pending} />}
    </>
  );

  const right = (
    <>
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
            {`Nota ini berstatus ${notaStatusLabel(shown.status)}. Pembayaran hanya dapat dilakukan untuk nota berstatus Siap Bayar atau Sebagian Terverifikasi.`}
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
      {!proofOnly && (
        <Section title="Data Verifikasi" subtitle="Isi tanggal, nominal, metode bayar, dan (untuk transfer) rekening tujuan.">
          <Field label="Tanggal Bayar" required error={errors.tanggalBayar} htmlFor="tanggalBayar">
            <Input
              id="tanggalBayar"
              type="datetime-local"
              value={tanggal}
              onChange={(e) => setTanggal(e.target.value || dateTimeInputValue(new Date()))}
            />
          </Field>
          <Field label="Jumlah Bayar" required error={errors.jumlahBayar} htmlFor="jumlahBayar">
            <div className="flex items-center rounded-md border focus-within:ring-2 focus-within:ring-ring/50">
              <span className="px-3 text-sm text-muted-foreground">Rp</span>
              <Input
                id="jumlahBayar"
                inputMode="numeric"
                className="border-0 shadow-none focus-visible:ring-0"
                value={thousands(amount)}
                readOnly={rows.length > 0}
                onChange={(e) => applyAmount(typedAmount(e.target.value, remaining), cuts)}
              />
            </div>
            {amount > 0 && <p className="text-xs text-muted-foreground">{`Terbilang: ${terbilang(amount)}`}</p>}
            <p className="text-xs text-muted-foreground" data-testid="amount-max">
              {`Maksimal: ${formatCurrency(remaining)}`}
              {cuts > 0 && ` — Setelah potongan (−${formatCurrency(cuts)}): ${formatCurrency(Math.max(0, remaining - cuts))}`}
            </p>
            {anggapLunasOffered(rest) && (
              <label className="flex items-center gap-2 rounded-md border border-amber-300 bg-amber-50 p-2 text-sm">
                <Checkbox checked={anggapLunas} onCheckedChange={(v) => setAnggapLunas(v === true)} aria-label="Anggap lunas" />
                <span>Anggap sebagai lunas (toleransi pembulatan maks. Rp10.000)</span>
                <span className="ml-auto text-xs text-muted-foreground">{`Sisa: ${formatCurrency(rest)}`}</span>
              </label>
            )}
          </Field>
          <Field label="Metode Bayar" required error={errors.metodeBayar}>
            <SearchableSelect
              items={[
                { id: "cash", label: "Cash" },
                { id: "transfer", label: "Transfer" },
              ]}
              value={metode}
              onSelect={chooseMetode}
              itemKey={(i) => i.id}
              itemLabel={(i) => i.label}
              placeholder="Pilih metode bayar"
              searchPlaceholder="Cari metode..."
            />
          </Field>
          {metode === "transfer" && (
            <TransferFields
              supplierAccounts={supplierOffered}
              companyAccounts={companyActive}
              bankAccountId={bankAccountId}
              companyBankAccountId={companyBankAccountId}
              onBank={setBankAccountId}
              onCompany={setCompanyBankAccountId}
              errors={errors}
            />
          )}
          <Deductions rows={rows} onChange={changeRows} />
          {metode === "cash" && (
            <p className="text-xs text-muted-foreground">Saldo kas CV. ORVI VARLO akan dicek otomatis oleh sistem saat menyimpan pembayaran.</p>
          )}
        </Section>
      )}
      <Section title="Bukti & Keterangan">
        <div className="space-y-2">
          <Label>
            Bukti Foto Pembayaran <span className="text-red-600">*</span>{" "}
            <span className="font-normal text-muted-foreground">(Wajib, maksimal 2 foto)</span>
          </Label>
          {proofs.length < MAX_PROOFS && (
            <div className="flex gap-2">
              <input
                ref={fileInput}
                type="file"
                accept="image/png,image/jpeg,application/pdf"
                className="hidden"
                data-testid="proof-input"
                onChange={(e) => {
                  const f = e.target.files?.[0];
                  e.target.value = "";
                  if (f) void addProof(f);
                }}
              />
              <Button type="button" variant="outline" onClick={() => fileInput.current?.click()}>
                <UploadIcon />
                Pilih File
              </Button>
              <Button type="button" variant="outline" title="Paste foto dari clipboard (Ctrl+V)" onClick={() => void paste()}>
                <ClipboardPasteIcon />
                Paste
              </Button>
            </div>
          )}
          {proofs.length > 0 && (
            <div className="grid grid-cols-2 gap-2" data-testid="proof-previews">
              {proofs.map((p, i) => (
                <ProofPreview
                  key={`${p.file.name}-${i}`}
                  proof={p}
                  onZoom={() => setZoomed(i)}
                  onRemove={() => setProofs((all) => all.filter((_, j) => j !== i))}
                />
              ))}
            </div>
          )}
          <p className="text-xs text-muted-foreground">
            Upload bukti foto pembayaran (kuitansi, struk, atau bukti transfer). Format: JPG, PNG, PDF (maksimal 5MB per file). Tekan
            Ctrl+V untuk paste dari clipboard.
          </p>
        </div>
        {!proofOnly && (
          <div className="space-y-2">
            <Label htmlFor="keterangan">Keterangan</Label>
            <Textarea
              id="keterangan"
              rows={3}
              maxLength={1000}
              placeholder="Tambahkan keterangan jika diperlukan..."
              value={keterangan}
              onChange={(e) => setKeterangan(e.target.value)}
            />
          </div>
        )}
      </Section>
      <div className="flex justify-end gap-2">
        <Button type="button" variant="outline" disabled={busy} onClick={() => onOpenChange(false)}>
          Batal
        </Button>
        <Button type="button" disabled={busy || blocked} onClick={submit} data-testid="payment-submit">
          {busy ? "Memverifikasi..." : "Verifikasi & Potong Modal"}
        </Button>
      </div>
    </>
  );

  const zoomedProof = zoomed === null ? undefined : proofs[zoomed];
  return (
    <div
      className={cn(standalone && "mx-auto max-w-6xl space-y-4 p-6")}
      data-testid="pembayaran-dialog"
    >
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
      {zoomedProof && (
        <Dialog open onOpenChange={(o) => !o && setZoomed(null)}>
          <DialogContent size="lg">
            <DialogTitle>{`Bukti Pembayaran ${(zoomed ?? 0) + 1}`}</DialogTitle>
            <PhotoViewer contentKey={zoomedProof.dataUrl.slice(-32)}>
              <img src={zoomedProof.dataUrl} alt={`Bukti Pembayaran ${(zoomed ?? 0) + 1}`} className="max-h-[60vh] object-contain" />
            </PhotoViewer>
          </DialogContent>
        </Dialog>
      )}
    </div>
  );
}

function Section({ title, subtitle, children }: { title: string; subtitle?: string; children: React.ReactNode }) {
  return (
    <section className="space-y-3 rounded-lg border p-4">
      <div>
        <h3 className="text-sm font-semibold">{title}</h3>
        {subtitle && <p className="text-xs text-muted-foreground">{subtitle}</p>}
      </div>
      {children}
    </section>
  );
}

function Field({
  label,
  required,
  error,
  htmlFor,
  children,
}: {
  label: string;
  required?: boolean;
  error?: string;
  htmlFor?: string;
  children: React.ReactNode;
}) {
  return (
    <div className="space-y-1.5">
      <Label htmlFor={htmlFor}>
        {label}
        {required && <span className="text-red-600">*</span>}
      </Label>
      {children}
      {error && <p className="text-xs text-destructive">{error}</p>}
    </div>
  );
}

function Line({ label, value, className }: { label: string; value: string; className?: string }) {
  return (
    <div className={cn("flex justify-between gap-4 text-sm", className)}>
      <span className="text-muted-foreground">{label}</span>
      <span className="font-medium tabular-nums">{value}</span>
    </div>
  );
}

function Summary({ nota, pending, remaining }: { nota: Nota; pending: Pembayaran | undefined; remaining: number }) {
  const cuts = notaDeductions(nota.potongan);
  const cutSum = cuts.reduce((s, c) => s + (Number(c.nominal) || 0), 0);
  return (
    <Section title="Ringkasan Nota">
      <div className="space-y-1.5" data-testid="payment-summary">
        <Line label="No. Nota:" value={nota.noNota} />
        <Line label="Relasi:" value={nota.supplier?.nama ?? "-"} />
        <Line label="Total Tagihan (asli):" value={formatCurrency(nota.totalNilaiReflas ?? 0)} />
        {cuts.length > 0 && (
          <div className="space-y-1 rounded-md bg-muted/50 p-2 text-xs">
            <div className="font-medium">Potongan pada tagihan:</div>
            {cuts.map((c, i) => (
              <div key={c.id ?? i} className="flex justify-between">
                <span>{`${c.jenisPotongan}${c.keterangan ? ` - ${c.keterangan}` : ""}:`}</span>
                <span>{formatCurrency(c.nominal)}</span>
              </div>
            ))}
            <div className="flex justify-between font-medium">
              <span>Total potongan tagihan:</span>
              <span>{formatCurrency(cutSum)}</span>
            </div>
          </div>
        )}
        <Line label="Total yang harus dibayar:" value={formatCurrency(nota.totalHarusBayar ?? 0)} className="border-t pt-1.5" />
        {pending ? (
          <>
            <Line label="Sudah dicatat (menunggu verifikasi):" value={formatCurrency(pending.jumlahBayar)} />
            <Line label="Sisa setelah verifikasi:" value={formatCurrency(Math.max(0, remaining - pending.jumlahBayar))} />
          </>
        ) : (
          <>
            <Line label="Sudah Terbayar:" value={formatCurrency(nota.totalTerbayar ?? 0)} />
            <Line label="Sisa Belum Bayar:" value={formatCurrency(nota.sisaBelumBayar ?? 0)} className="text-red-700" />
          </>
        )}
      </div>
    </Section>
  );
}

function History({ payments }: { payments: Pembayaran[] | undefined }) {
  if (!payments || payments.length === 0) return null;
  return (
    <Section title="Riwayat Pembayaran">
      <ul className="space-y-2" data-testid="payment-history">
        {payments.map((p) => (
          <li key={p.id} className="flex flex-wrap items-center justify-between gap-2 rounded-md border p-2 text-sm">
            <span className="font-medium">{typeof p.urutan === "number" ? `Pembayaran ke-${p.urutan}` : "Pembayaran"}</span>
            <span className="tabular-nums">{formatCurrency(p.jumlahBayar)}</span>
            <span className="text-muted-foreground">{formatDate(p.tanggalBayar ?? null, "dd MMM yyyy")}</span>
            <span>{p.metodeBayar === "transfer" ? "Transfer" : "Cash"}</span>
            {p.verifiedAt ? <Badge className="bg-green-600">Diverifikasi</Badge> : <Badge variant="secondary">Menunggu verifikasi</Badge>}
          </li>
        ))}
      </ul>
    </Section>
  );
}

function RecordedPayment({ payment }: { payment: Pembayaran }) {
  const cuts = payment.potongan ?? [];
  return (
    <Section
      title="Pembayaran yang Dicatat"
      subtitle={
        typeof payment.urutan === "number"
          ? `Pembayaran ke-${payment.urutan} (upload foto bukti):`
          : "Pembayaran yang dicatat (dari Buat Nota):"
      }
    >
      <div className="space-y-1.5">
        <Line label="Jumlah:" value={formatCurrency(payment.jumlahBayar)} />
        <Line label="Tanggal:" value={formatDate(payment.tanggalBayar ?? null, "dd MMM yyyy")} />
        <Line label="Metode:" value={MetodeBayarLabels[payment.metodeBayar ?? ""] ?? "-"} />
        {payment.anggapLunas && (
          <p className="text-xs text-amber-800">
            Sudah dicentang &quot;Anggap lunas&quot; di Buat Nota — cukup upload bukti dan verifikasi, nota akan langsung lunas.
          </p>
        )}
        {cuts.length > 0 && (
          <div className="space-y-1 text-xs">
            <div className="font-medium">Potongan pada pembayaran ini:</div>
            {cuts.map((c, i) => (
              <div key={c.id ?? i} className="flex justify-between">
                <span>{c.jenisPotongan}</span>
                <span>{formatCurrency(c.nominal)}</span>
              </div>
            ))}
            <div className="flex justify-between font-medium">
              <span>Total potongan:</span>
              <span>{formatCurrency(cuts.reduce((s, c) => s + (Number(c.nominal) || 0), 0))}</span>
            </div>
          </div>
        )}
      </div>
    </Section>
  );
}

function TransferFields(p: {
  supplierAccounts: AccountChoice[];
  companyAccounts: AccountChoice[];
  bankAccountId: string;
  companyBankAccountId: string;
  onBank: (id: string) => void;
  onCompany: (id: string) => void;
  errors: FieldErrors;
}) {
  const bank = p.supplierAccounts.find((a) => a.id === p.bankAccountId);
  const company = p.companyAccounts.find((a) => a.id === p.companyBankAccountId);
  const search = (a: AccountChoice) => `${a.namaBank} ${a.noRekening} ${a.atasNama}`;
  return (
    <>
      <Field label="Bank Account Supplier" required error={p.errors.bankAccountId}>
        {p.supplierAccounts.length === 0 ? (
          <Alert variant="destructive">
            <AlertTriangleIcon />
            <AlertTitle>Bank Account Tidak Tersedia</AlertTitle>
            <AlertDescription>
              Supplier ini belum memiliki bank account yang terdaftar. Silakan tambahkan bank account supplier terlebih dahulu di halaman
              Master Data Supplier.
            </AlertDescription>
          </Alert>
        ) : (
          <>
            <SearchableSelect
              items={p.supplierAccounts}
              value={p.bankAccountId}
              onSelect={(id) => p.onBank(id ?? "")}
              itemKey={(a) => a.id}
              itemLabel={accountLabel}
              itemSearchValue={search}
              placeholder="Pilih bank account supplier"
              searchPlaceholder="Cari bank account..."
            />
            <p className="text-xs text-muted-foreground">
              {bank ? `Bank account supplier: ${bank.namaBank} - ${bank.noRekening}` : "⚠️ Pilih bank account supplier untuk melanjutkan"}
            </p>
          </>
        )}
      </Field>
      <Field label="Rekening CV. ORVI VARLO" required error={p.errors.companyBankAccountId}>
        {p.companyAccounts.length === 0 ? (
          <Alert variant="destructive">
            <AlertTriangleIcon />
            <AlertTitle>Rekening CV. ORVI VARLO Tidak Tersedia</AlertTitle>
            <AlertDescription>
              Tidak ada rekening bank CV. ORVI VARLO yang aktif. Silakan tambahkan rekening bank di halaman Master Data Bank Account di
              halaman Master Data.
            </AlertDescription>
          </Alert>
        ) : (
          <>
            <SearchableSelect
              items={p.companyAccounts}
              value={p.companyBankAccountId}
              onSelect={(id) => p.onCompany(id ?? "")}
              itemKey={(a) => a.id}
              itemLabel={accountLabel}
              itemSearchValue={search}
              placeholder="Pilih rekening CV. ORVI VARLO"
              searchPlaceholder="Cari rekening..."
            />
            <p className="text-xs text-muted-foreground">
              {company ? `Rekening pengirim: ${company.namaBank} - ${company.noRekening}` : "⚠️ Pilih rekening CV. ORVI VARLO untuk melanjutkan"}
            </p>
            <p className="text-xs text-muted-foreground">Rekening CV. ORVI VARLO yang digunakan untuk transfer ke supplier.</p>
          </>
        )}
      </Field>
    </>
  );
}

function Deductions({ rows, onChange }: { rows: DeductionRow[]; onChange: (rows: DeductionRow[]) => void }) {
  const edit = (key: string, change: Partial<DeductionRow>) => onChange(rows.map((r) => (r.key === key ? { ...r, ...change } : r)));
  return (
    <div className="space-y-2 rounded-md border border-dashed p-3">
      <div className="flex items-start justify-between gap-2">
        <div>
          <div className="text-sm font-medium">Potongan (opsional)</div>
          <p className="text-xs text-muted-foreground">Tambahkan potongan yang dikurangkan pada pembayaran ini. Bisa lebih dari satu.</p>
        </div>
        <Button
          type="button"
          size="sm"
          variant="outline"
          disabled={rows.length >= MAX_DEDUCTION_ROWS}
          onClick={() => onChange([...rows, newRow()])}
        >
          <PlusIcon />
          Tambah Potongan
        </Button>
      </div>
      {rows.map((r) => (
        <div key={r.key} className="grid grid-cols-[2fr_1.5fr_2fr_auto] items-end gap-2" data-testid="deduction-row">
          <div className="space-y-1">
            <Label className="text-xs">Jenis</Label>
            <Input
              maxLength={100}
              placeholder="Contoh: Potongan notaris"
              value={r.jenisPotongan}
              onChange={(e) => edit(r.key, { jenisPotongan: e.target.value })}
            />
          </div>
          <div className="space-y-1">
            <Label className="text-xs">Nominal (Rp)</Label>
            <Input
              inputMode="numeric"
              value={thousands(r.nominal)}
              onChange={(e) => edit(r.key, { nominal: typedAmount(e.target.value, 0) })}
            />
          </div>
          <div className="space-y-1">
            <Label className="text-xs">Keterangan (opsional)</Label>
            <Input maxLength={255} placeholder="Opsional" value={r.keterangan} onChange={(e) => edit(r.key, { keterangan: e.target.value })} />
          </div>
          <Button type="button" size="icon" variant="ghost" title="Hapus potongan" onClick={() => onChange(rows.filter((x) => x.key !== r.key))}>
            <Trash2Icon />
          </Button>
        </div>
      ))}
    </div>
  );
}

function ProofPreview({ proof, onZoom, onRemove }: { proof: Proof; onZoom: () => void; onRemove: () => void }) {
  const image = proof.file.type.startsWith("image/");
  return (
    <div className="group relative overflow-hidden rounded-md border">
      {image ? (
        <button type="button" className="block w-full" title="Klik untuk memperbesar (zoom & rotate)" onClick={onZoom}>
          <img src={proof.dataUrl} alt={proof.file.name} className="h-32 w-full object-cover" />
          <span className="absolute inset-0 flex items-center justify-center bg-black/40 text-sm text-white opacity-0 group-hover:opacity-100">
            Perbesar
          </span>
        </button>
      ) : (
        <div className="flex h-32 flex-col items-center justify-center gap-1 p-2 text-center text-xs">
          <FileTextIcon className="size-6 text-muted-foreground" />
          <span className="break-all">{proof.file.name}</span>
          <span className="text-muted-foreground">{`${(proof.file.size / 1024).toFixed(2)} KB`}</span>
        </div>
      )}
      <Button type="button" size="icon-sm" variant="destructive" className="absolute top-1 right-1" title="Hapus bukti" onClick={onRemove}>
        <XIcon />
      </Button>
    </div>
  );
}
