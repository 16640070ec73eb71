import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { ArrowLeftIcon } from "lucide-react";
import { useState } from "react";
import { useWatch } from "react-hook-form";
import { useZodForm } from "@/components/form/use-zod-form";
import { Button } from "@/components/ui/button";
import { InfoPopover } from "@/components/ui/composites";
import { millQueries } from "@/entities/mill/api";
import { supplierQueries } from "@/entities/supplier/api";
import { useNetworkStatus } from "@/lib/network-status";
import { usePermission } from "@/lib/permissions";
import { RIGHTS } from "@/lib/rights";
import { toast } from "@/lib/toast";
import { useCreateNota } from "../../api/create-nota";
import type { CreateNotaSources } from "../../api/create-nota-sources";
import { useNotaTotals } from "../../hooks/use-nota-totals";
import {
  cartRowOf,
  notaFormSchema,
  type CartRow,
  type NotaFormOutput,
  type NotaFormValues,
  type PickedReflas,
  type PotonganValues,
} from "../../lib/create-nota-form";
import { DebtNotice } from "./debt-notice";
import { ExistingReflasPickerDialog } from "./existing-reflas-picker-dialog";
import { NotaSummaryCard } from "./nota-summary-card";
import { PotonganCard } from "./potongan-card";
import { ChangeSupplierDialog, NotaInfoCard } from "./nota-info-card";
import { EMPTY_POTONGAN, PotonganDialog } from "./potongan-dialog";
import { ReflasCartTable } from "./reflas-cart-table";

export interface CreateNotaPageProps {
  sources: CreateNotaSources;
}

const HELP = [
  { label: "Apa ini", body: "Membuat nota dari reflas yang sudah ada tapi belum di-nota-kan. Nota jadi dasar penagihan ke mill." },
  { label: "Cara pakai", body: "Pilih reflas yang belum di-nota, lengkapi data nota, lalu simpan. Nota masuk ke antrean approval." },
  { label: "Tips", body: "Hanya reflas yang belum punya nota yang muncul di sini. Kalau reflas tak muncul, mungkin sudah di-nota-kan." },
];

const emptyForm = (tanggalNota: Date, supplierId = ""): NotaFormValues => ({ tanggalNota, supplierId, fotoNota: null, reflasBaru: [], potongan: [] });


const hasFilePhoto = (rows: NotaFormOutput["reflasBaru"]) => rows.some((r) => r.fotoReflas instanceof File || r.fotoSuratJalan instanceof File);

export function CreateNotaPage({ sources }: CreateNotaPageProps) {
  const { isOnline } = useNetworkStatus();
  const navigate = useNavigate();
  const form = useZodForm(notaFormSchema, { defaultValues: emptyForm(new Date()) });
  const { control, setValue, getValues } = form;
  const rows = useWatch({ control, name: "reflasBaru" });
  const potongan = useWatch({ control, name: "potongan" });
  const supplierId = useWatch({ control, name: "supplierId" });

  const [pendingSupplier, setPendingSupplier] = useState<string | null>(null);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [potonganEditor, setPotonganEditor] = useState<{ index: number | null; initial: PotonganValues } | null>(null);

  const suppliers = useQuery({ ...supplierQueries.withOpenReflas(100), staleTime: 60_000 });
  const mills = useQuery({ ...millQueries.rows({ isActive: true, limit: 100 }), refetchOnMount: "always" });
  // The supplier's open debts are an aid for whoever may read them; the nota is made without.
  const mayReadDebts = usePermission(RIGHTS.bukuKas.utangPiutangRead);
  const debts = useQuery({
    queryKey: ["utang-piutang", "supplier", supplierId],
    queryFn: () => sources.activeDebts(supplierId),
    enabled: !!supplierId && mayReadDebts,
    staleTime: 60_000,
  });
  const activeDebts = supplierId ? (debts.data ?? []) : [];
  const supplier = suppliers.data?.find((s) => s.id === supplierId);

  const totals = useNotaTotals(rows, potongan);
  const save = useCreateNota(() => void navigate({ to: "/nota" as never }));

  const chooseSupplier = (id: string) => {
    if (id === getValues("supplierId")) return;
    const v = getValues();
    if (v.reflasBaru.length > 0 || v.potongan.length > 0 || v.fotoNota) setPendingSupplier(id);
    else setValue("supplierId", id, { shouldValidate: form.formState.isSubmitted });
  };

  const addPicked = (picked: PickedReflas[]) => {
    const next: CartRow[] = [...getValues("reflasBaru")];
    for (const r of picked) {
      if (next.some((row) => row.noReflas === r.noReflas)) {
        toast.error(`Reflas ${r.noReflas} sudah ada dalam daftar`);
        continue;
      }
      next.push(cartRowOf(r));
    }
    setValue("reflasBaru", next, { shouldValidate: true });
    toast.success(`${picked.length} reflas berhasil ditambahkan`);
  };

  const setRows = (next: CartRow[]) => setValue("reflasBaru", next, { shouldValidate: form.formState.isSubmitted });
  const setPotongan = (next: PotonganValues[]) => setValue("potongan", next);
  const editPotongan = (index: number) => setPotonganEditor({ index, initial: getValues("potongan")[index] ?? EMPTY_POTONGAN });
  const removePotongan = (index: number) => setPotongan(getValues("potongan").filter((_, j) => j !== index));

  const submit = form.handleSubmit(
    (values) => {
      if (values.reflasBaru.length === 0) toast.error("Minimal harus ada 1 reflas");
      else if (hasFilePhoto(values.reflasBaru) && !isOnline) toast.error("Buat nota dengan upload foto membutuhkan koneksi internet.");
      else save.mutate(values);
    },
    () => toast.error(getValues("reflasBaru").length === 0 ? "Minimal harus ada 1 reflas" : "Periksa form, ada field yang belum valid"),
  );

  return (
    <div className="space-y-4 p-6" data-testid="create-nota-page">
      <div className="flex items-start gap-3">
        <Button type="button" variant="ghost" size="icon" aria-label="Kembali" onClick={() => void navigate({ to: "/" })}>
          <ArrowLeftIcon />
        </Button>
        <div>
          <div className="flex items-center gap-1">
            <h1 className="text-2xl font-bold tracking-tight">Buat Nota</h1>
            <InfoPopover title="Tentang Buat Nota" sections={HELP} align="start" />
          </div>
          <p className="text-sm text-muted-foreground">Buat nota dari reflas existing (belum di-nota)</p>
        </div>
      </div>

      <form className="space-y-4" onSubmit={(e) => void submit(e)}>
        <ReflasCartTable
          rows={rows}
          values={totals.rowValues}
          mills={mills.data ?? []}
          supplierChosen={!!supplierId}
          onPickExisting={() => setPickerOpen(true)}
          onRemove={(i) => setRows(getValues("reflasBaru").filter((_, j) => j !== i))}
          onInsentifChange={(i, insentifHarga) => setRows(getValues("reflasBaru").map((r, j) => (j === i ? { ...r, insentifHarga } : r)))}
        />

        <div className="grid items-start gap-4 lg:grid-cols-2">
          <NotaInfoCard control={control} suppliers={suppliers.data} loading={suppliers.isLoading} onChooseSupplier={chooseSupplier} />

          <div className="space-y-4">
            {supplierId && <DebtNotice debts={activeDebts} />}
            <PotonganCard
              potongan={potongan}
              supplierChosen={!!supplierId}
              totalKreditAktif={supplier?.totalKreditAktif}
              onAdd={() => setPotonganEditor({ index: null, initial: EMPTY_POTONGAN })}
              onEdit={editPotongan}
              onRemove={removePotongan}
            />
            <NotaSummaryCard
              totalNilaiReflas={totals.totalNilaiReflas}
              totalPotongan={totals.totalPotongan}
              totalHarusBayar={totals.totalHarusBayar}
              potongan={potongan}
              onEdit={editPotongan}
              onRemove={removePotongan}
            />
          </div>
        </div>

        <div className="flex justify-end gap-2">
          <Button type="button" variant="outline" onClick={() => void navigate({ to: "/" })}>
            Batal
          </Button>
          <Button type="submit" disabled={save.isPending || rows.length === 0}>
            {save.isPending ? "Menyimpan..." : "Simpan Nota"}
          </Button>
        </div>
      </form>

      <ExistingReflasPickerDialog
        open={pickerOpen}
        onOpenChange={setPickerOpen}
        supplierId={supplierId}
        inCart={rows.map((r) => r.noReflas)}
        onConfirm={addPicked}
      />
      <PotonganDialog
        open={potonganEditor !== null}
        onOpenChange={(open) => !open && setPotonganEditor(null)}
        initial={potonganEditor?.initial ?? EMPTY_POTONGAN}
        debts={activeDebts}
        onSubmit={(p) => {
          const value: PotonganValues = {
            jenisPotongan: p.jenisPotongan,
            nominal: p.nominal,
            keterangan: p.keterangan ?? "",
            kreditId: p.kreditId ?? null,
            utangPiutangId: p.utangPiutangId ?? null,
          };
          const index = potonganEditor?.index ?? null;
          const list = getValues("potongan");
          if (index !== null) {
            setPotongan(list.map((x, j) => (j === index ? value : x)));
            toast.success("Potongan diperbarui");
          } else {
            setPotongan([...list, value]);
            toast.success("Potongan ditambahkan");
          }
          setPotonganEditor(null);
        }}
      />
      <ChangeSupplierDialog
        open={pendingSupplier !== null}
        onCancel={() => setPendingSupplier(null)}
        onConfirm={() => {
          if (pendingSupplier) form.reset(emptyForm(getValues("tanggalNota") ?? new Date(), pendingSupplier));
          setPendingSupplier(null);
        }}
      />
    </div>
  );
}
