import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { ArrowLeftIcon, InfoIcon } from "lucide-react";
import { useRef, useState } from "react";
import { useWatch } from "react-hook-form";
import { toastFirstMessage, useZodForm } from "@/components/form/use-zod-form";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "@/components/ui/alert-dialog";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { InfoPopover, OnlineOnlyNotice } from "@/components/ui/composites";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "@/components/ui/small";
import { perusahaanApi } from "@/entities/perusahaan/api";
import { fromCalendarDay, toCalendarDay } from "@/lib/calendar-day";
import { formatInteger } from "@/lib/format";
import { usePermission } from "@/lib/permissions";
import { RIGHTS } from "@/lib/rights";
import { toast } from "@/lib/toast";
import { cn } from "@/lib/utils";
import { useAuthStore } from "@/stores/auth-store";
import { checkDuplicateBA, findReflasByNumber, loadMillRates, millsOfNumbers, uploadBaDocument } from "../../api/ba-input-calls";
import { useBeritaAcaraMutations } from "../../api/use-berita-acara-mutations";
import { RECONCILE_NEEDS_RIGHT } from "../../lib/rekonsiliasi-rules";
import { itemsFromPaste, pastedNumbers, type BaItemDraft, type BaMode, type PasteBoxes } from "../../lib/ba-import";
import { baInputSchema, baMillOf, baRecord, duplicateQuestion, emptyBaInput, sumNetto, type BaInputOutput } from "../../lib/ba-input-form";
import { BaHeaderCard } from "./ba-header-card";
import { BaItemsTable } from "./ba-items-table";
import { ExcelImportTab } from "./excel-import-tab";
import { PasteTab } from "./paste-tab";

const HELP = [
  { label: "Apa ini", body: "Mencatat Berita Acara (BA) dari mill — dokumen hasil penerimaan TBS yang jadi dasar penagihan & pajak." },
  { label: "Cara pakai", body: "Isi BA lewat 3 cara: impor Excel, paste dari clipboard, atau input manual. PPN/PPH terisi otomatis dari master tarif mill." },
  { label: "Tips", body: "Cek tanggal BA benar — tarif pajak & harga diambil dari periode yang berlaku pada tanggal itu." },
];

const OFFLINE_TEXT = "Input BA menyangkut tagihan & pajak (uang) — perlu koneksi online. Saat offline data BA tidak tersimpan.";

export function InputBeritaAcaraPage({ isOnline }: { isOnline: boolean }) {
  // A BA saved by a user who may not reconcile it: the form starts again, empty.
  const [round, setRound] = useState(0);
  return <InputBeritaAcaraForm key={round} isOnline={isOnline} onSavedHere={() => setRound((r) => r + 1)} />;
}

function InputBeritaAcaraForm({ isOnline, onSavedHere }: { isOnline: boolean; onSavedHere: () => void }) {
  const navigate = useNavigate();
  const userId = useAuthStore((s) => s.user?.id);
  const form = useZodForm(baInputSchema, { defaultValues: emptyBaInput() });
  const [mode, setMode] = useState<BaMode>("reflas");
  const [millId, setMillId] = useState<string | undefined>();
  const [baFile, setBaFile] = useState<File | null>(null);
  const [pasting, setPasting] = useState(false);
  const [submitting, setSubmitting] = useState(false);
  const [duplicate, setDuplicate] = useState<{ question: string; record: Record<string, unknown> } | null>(null);
  const ratesAsked = useRef(0);
  const lastPeriodeAwal = useRef(toCalendarDay(new Date()));
  const { createBeritaAcaraMutation } = useBeritaAcaraMutations();
  // The reconciliation screen runs the reconciliation at once: only whoever may reconcile goes there.
  const mayReconcile = usePermission(RIGHTS.ba.reconcile);

  const companies = useQuery({
    queryKey: ["perusahaan", "all", "with-mills"],
    queryFn: () => perusahaanApi.list({ page: 1, limit: 5000, isActive: true, includeMills: true }),
    select: (p) => p.data,
  });
  const ptId = useWatch({ control: form.control, name: "ptId" });
  const items = useWatch({ control: form.control, name: "items" }) ?? [];
  const company = companies.data?.find((c) => c.id === ptId);
  const companyMills = company?.mills ?? [];
  const companyMillIds = company ? companyMills.map((m) => m.id) : undefined;
  const byNumber = mode === "reflas";

  const loadRates = async (mill: string, periodeAwal: Date | undefined) => {
    const asked = ++ratesAsked.current;
    const rates = await loadMillRates(mill, periodeAwal ? toCalendarDay(periodeAwal) : undefined);
    if (asked !== ratesAsked.current) return;
    form.setValue("ppnPercent", rates.ppnPercent);
    form.setValue("pphPercent", rates.pphPercent);
  };

  const selectMill = (id: string | undefined) => {
    setMillId(id);
    if (!id) return;
    form.getValues("items").forEach((_, i) => form.setValue(`items.${i}.millId`, id));
    void loadRates(id, form.getValues("periodeAwal"));
  };

  const selectCompany = (id: string | undefined) => {
    form.setValue("ptId", id ?? "", { shouldValidate: form.formState.isSubmitted });
    setMillId(undefined);
    const mills = companies.data?.find((c) => c.id === id)?.mills ?? [];
    if (mills.length === 1 && mills[0]) selectMill(mills[0].id);
  };

  // Only a change to another day asks for the rates again.
  const periodeAwalChanged = (d: Date | undefined) => {
    const day = d ? toCalendarDay(d) : "";
    if (day === lastPeriodeAwal.current) return;
    lastPeriodeAwal.current = day;
    if (millId) void loadRates(millId, d);
  };

  const newItem = () => ({ millId: byNumber ? "" : (millId ?? ""), noReflas: "", tanggalTimbang: new Date(), supir: "", noPolisi: "", netto: 0 });
  const replaceItems = (drafts: BaItemDraft[]) => form.setValue("items", drafts, { shouldValidate: form.formState.isSubmitted });

  const fromExcel = (drafts: BaItemDraft[], file: File) => {
    replaceItems(drafts);
    if (!baFile) setBaFile(file);
  };

  const applyPaste = async (boxes: PasteBoxes) => {
    const fallbackMillId = millId ?? (companyMills.length === 1 ? companyMills[0]?.id : undefined);
    if (itemsFromPaste(boxes, { mode, fallbackMillId }).length === 0) {
      toast.error("Tidak ada data yang bisa diproses");
      return;
    }
    setPasting(true);
    try {
      const millOfNumber = byNumber && company ? await millsOfNumbers(pastedNumbers(boxes), companyMillIds) : undefined;
      const drafts = itemsFromPaste(boxes, { mode, millOfNumber, fallbackMillId });
      replaceItems(drafts);
      toast.success(`${drafts.length} item berhasil ditambahkan`);
    } finally {
      setPasting(false);
    }
  };

  // Leaving a number: the delivery's mill, and what the row still lacks from the delivery.
  const numberLeft = async (i: number) => {
    if (!company || !byNumber) return;
    const item = form.getValues(`items.${i}`);
    let found;
    try {
      found = await findReflasByNumber(item?.noReflas ?? "");
    } catch {
      return;
    }
    if (!found?.millId) return;
    if (!companyMillIds?.includes(found.millId)) {
      toast.warning("Reflas ditemukan, tapi mill tidak termasuk dalam PT yang dipilih");
      return;
    }
    form.setValue(`items.${i}.millId`, found.millId);
    if (!item?.supir && found.supir) form.setValue(`items.${i}.supir`, found.supir);
    if (!item?.noPolisi && found.noPolisi) form.setValue(`items.${i}.noPolisi`, found.noPolisi);
    if (!item?.netto && typeof found.netto === "number" && found.netto > 0) form.setValue(`items.${i}.netto`, found.netto);
    const day = fromCalendarDay(found.tanggalReflas);
    if (!item?.tanggalTimbang && day) form.setValue(`items.${i}.tanggalTimbang`, day);
  };

  const save = async (record: Record<string, unknown>) => {
    try {
      const saved = (await createBeritaAcaraMutation.mutateAsync(record)) as { id?: unknown } | null;
      const id = saved && typeof saved.id === "string" ? saved.id : "";
      if (!id) return;
      if (mayReconcile) {
        void navigate({ href: `/berita-acara/rekonsiliasi/${encodeURIComponent(id)}` });
        return;
      }
      toast.info(RECONCILE_NEEDS_RIGHT);
      onSavedHere();
    } catch (e) {
      console.error("Failed to create berita acara:", e);
    }
  };

  const submitValid = async (v: BaInputOutput) => {
    if (!userId) {
      console.error("User not authenticated");
      return;
    }
    setSubmitting(true);
    try {
      const wanting = v.items.filter((i) => !i.millId && i.noReflas?.trim()).map((i) => i.noReflas!.trim());
      const found = wanting.length > 0 ? await millsOfNumbers([...new Set(wanting)], companyMillIds) : new Map<string, string>();
      const withMills = v.items.map((i) => (!i.millId && i.noReflas?.trim() ? { ...i, millId: found.get(i.noReflas.trim()) ?? i.millId } : i));
      const baMill = baMillOf(millId, withMills);
      let fileBA: string | undefined;
      if (baFile) {
        try {
          fileBA = await uploadBaDocument(baFile, toCalendarDay(v.tanggalTerima));
        } catch {
          toast.error("Gagal upload file BA. Coba lagi.");
          return;
        }
      }
      const record = baRecord({ ...v, items: withMills }, { millId: baMill, fileBA, createdBy: userId });
      try {
        const dup = await checkDuplicateBA({ ptId: v.ptId, millId: baMill ?? null, periodeAwal: toCalendarDay(v.periodeAwal), periodeAkhir: toCalendarDay(v.periodeAkhir) });
        if (dup.isDuplicate && dup.existingBA) {
          setDuplicate({ question: duplicateQuestion(dup.existingBA), record });
          return;
        }
      } catch {
        // A check that cannot be made does not stop the save.
      }
      await save(record);
    } finally {
      setSubmitting(false);
    }
  };

  const keepDuplicate = async () => {
    const pending = duplicate;
    setDuplicate(null);
    if (!pending) return;
    setSubmitting(true);
    try {
      await save(pending.record);
    } finally {
      setSubmitting(false);
    }
  };

  const submit = form.handleSubmit(submitValid, toastFirstMessage);
  const itemsError = form.formState.errors.items?.root?.message ?? form.formState.errors.items?.message;

  return (
    <div className="space-y-4 p-6 pb-0" data-testid="input-ba-page">
      <div className="flex items-start gap-3">
        <Button type="button" variant="ghost" size="icon" aria-label="Kembali" onClick={() => void navigate({ to: "/" })}>
          <ArrowLeftIcon />
        </Button>
        <div>
          <div className="flex items-center gap-1">
            <h1 className="text-2xl font-bold tracking-tight">Input Berita Acara</h1>
            <InfoPopover title="Tentang Input Berita Acara" sections={HELP} align="start" />
          </div>
          <p className="text-sm text-muted-foreground">Input BA dari mill — lewat Excel, paste, atau manual.</p>
        </div>
      </div>

      <OnlineOnlyNotice message={OFFLINE_TEXT} isOnline={isOnline} />

      <div className="flex items-start gap-2 rounded-md border border-sky-200 bg-sky-50 px-4 py-3 text-sm text-sky-900">
        <InfoIcon className="mt-0.5 size-4 shrink-0" />
        <span>
          Isi item BA dengan salah satu cara: <b>Import Excel</b> untuk file timbangan dari mill, <b>Input Cepat</b> untuk paste per kolom, atau tambah baris manual dengan{" "}
          <b>Tambah Item</b>. Lengkapi header BA terlebih dahulu.
        </span>
      </div>

      <form className="space-y-4" onSubmit={(e) => void submit(e)}>
        <div className="flex flex-wrap items-center gap-3 rounded-md border px-4 py-3" data-testid="ba-mode">
          <span className="text-sm font-medium">BA ini ada nomor reflas?</span>
          <div className="flex gap-1">
            {(["reflas", "netto"] as const).map((m) => (
              <Button key={m} type="button" size="sm" variant={mode === m ? "default" : "outline"} aria-pressed={mode === m} onClick={() => setMode(m)}>
                {m === "reflas" ? "Ya" : "Tidak"}
              </Button>
            ))}
          </div>
          <span className="text-sm text-muted-foreground">
            {byNumber ? "Mode normal — rekonsiliasi cocokkan per No Reflas." : "Mode netto — rekonsiliasi cocokkan per Netto (exact). Mill diambil dari Header BA."}
          </span>
        </div>

        <BaHeaderCard
          form={form}
          companies={companies.data ?? []}
          companyMills={companyMills}
          millId={millId}
          onCompany={selectCompany}
          onMill={selectMill}
          onPeriodeAwal={periodeAwalChanged}
          baFile={baFile}
          onBaFile={setBaFile}
        />

        <Card>
          <CardHeader>
            <CardTitle>Isi item BA</CardTitle>
            <CardDescription>Isi cepat dari file Excel atau paste per kolom. Hasilnya muncul di tabel di bawah, masih bisa diedit manual.</CardDescription>
          </CardHeader>
          <CardContent>
            <Tabs defaultValue="excel">
              <TabsList>
                <TabsTrigger value="excel">Import Excel</TabsTrigger>
                <TabsTrigger value="paste">Input Cepat</TabsTrigger>
              </TabsList>
              {/* Both stay mounted: a workbook read or a paste is kept across a change of tab. */}
              <TabsContent value="excel" forceMount className="pt-3 data-[state=inactive]:hidden">
                <ExcelImportTab mode={mode} millId={millId} onItems={fromExcel} />
              </TabsContent>
              <TabsContent value="paste" forceMount className="pt-3 data-[state=inactive]:hidden">
                <PasteTab mode={mode} busy={pasting} onApply={(b) => void applyPaste(b)} />
              </TabsContent>
            </Tabs>
          </CardContent>
        </Card>

        <BaItemsTable form={form} mode={mode} onNumberLeft={(i) => void numberLeft(i)} newItem={newItem} />
        {itemsError && <p className="text-sm text-destructive" data-testid="ba-items-error">{itemsError}</p>}

        <div className="sticky bottom-0 z-20 -mx-6 flex flex-wrap items-center justify-between gap-3 border-t bg-background px-6 py-3" data-testid="ba-footer">
          <span className="text-sm">
            <b>{items.length}</b> item · total netto <b>{formatInteger(sumNetto(items))} kg</b>
          </span>
          <div className="flex gap-2">
            <Button type="button" variant="outline" onClick={() => void navigate({ to: "/" })}>
              Batal
            </Button>
            <Button type="submit" disabled={items.length === 0 || submitting || !isOnline} className={cn(submitting && "cursor-wait")}>
              {submitting ? "Menyimpan..." : "Simpan Berita Acara"}
            </Button>
          </div>
        </div>
      </form>

      <AlertDialog open={duplicate !== null} onOpenChange={(o) => !o && setDuplicate(null)}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>BA Duplikat Terdeteksi</AlertDialogTitle>
            <AlertDialogDescription>{duplicate?.question}</AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel>Batal</AlertDialogCancel>
            <AlertDialogAction onClick={() => void keepDuplicate()}>Tetap Simpan</AlertDialogAction>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </div>
  );
}
