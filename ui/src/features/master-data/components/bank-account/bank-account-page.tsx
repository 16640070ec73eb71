import { SearchIcon } from "lucide-react";
import { useState } from "react";
import { Controller } from "react-hook-form";
import { z } from "zod";
import { ConfirmDeleteDialog } from "@/components/list/confirm-dialog";
import { ListTable, type ListColumn } from "@/components/list/list-table";
import { ActiveBadge } from "@/components/form/status-badge";
import { ListPageHeader } from "@/components/list/page-header";
import type { RowAction } from "@/components/list/row-menu";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { FilterActions } from "@/components/ui/composites";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { RIGHTS } from "@/lib/rights";
import type { BankAccount } from "@/entities/bank-account/types";
import { useBankAccountList, useBankAccountWrites } from "../../api/bank-account-writes";
import { ControlledField } from "@/components/form/controlled-field";
import { CHECKED_ON_SUBMIT, useZodForm } from "@/components/form/use-zod-form";

const COLUMNS: ListColumn<BankAccount>[] = [
  { header: "Nama Bank", cell: (a) => <span className="font-semibold">{a.namaBank}</span> },
  { header: "No Rekening", cell: (a) => a.noRekening },
  { header: "Atas Nama", cell: (a) => a.atasNama },
  { header: "Status", cell: (a) => <ActiveBadge active={a.isActive} /> },
];

const schema = z.object({
  namaBank: z.string().min(1, { error: "Nama Bank harus diisi" }),
  noRekening: z.string().min(1, { error: "No Rekening harus diisi" }),
  atasNama: z.string().min(1, { error: "Atas Nama harus diisi" }),
  isActive: z.boolean(),
});
type Form = z.infer<typeof schema>;

/** Accounts kept by the search (bank or number, any case) and the status toggle. */
export function filterBankAccounts(rows: BankAccount[], search: string, active: boolean | undefined): BankAccount[] {
  const q = search.trim().toLowerCase();
  return rows.filter(
    (a) =>
      (q === "" || (a.namaBank ?? "").toLowerCase().includes(q) || (a.noRekening ?? "").toLowerCase().includes(q)) &&
      (active === undefined || (a.isActive ?? true) === active),
  );
}

export function BankAccountPage() {
  const { data, error, isLoading, isFetching, refetch } = useBankAccountList();
  const [search, setSearch] = useState("");
  const [active, setActive] = useState<boolean | undefined>(undefined);
  const [opened, setOpened] = useState<{ row: BankAccount | null; n: number } | null>(null);
  const [toDelete, setToDelete] = useState<BankAccount | null>(null);
  const reset = () => {
    setSearch("");
    setActive(undefined);
  };
  const rows = filterBankAccounts(data ?? [], search, active);

  const { create, update, remove } = useBankAccountWrites({ saved: () => setOpened(null), deleted: () => setToDelete(null) });
  const actions: RowAction<BankAccount>[] = [
    { label: "Edit", permission: RIGHTS.bankAccount.update, onSelect: (row) => setOpened({ row, n: Date.now() }) },
    { label: "Hapus", permission: RIGHTS.bankAccount.delete, variant: "destructive", onSelect: setToDelete },
  ];
  const anyFilter = search !== "" || active !== undefined;

  return (
    <div className="space-y-4 p-6">
      <ListPageHeader
        title="Master Data - Bank Account"
        subtitle="Kelola data rekening bank untuk ambil modal dari bank"
        helpTitle="Tentang Bank Account"
        help={[
          { label: "Apa ini", body: "Daftar rekening bank yang jadi sumber saat ambil modal dari bank." },
          { label: "Isi", body: "Nama bank & nomor rekening. Dipakai di menu Ambil Modal untuk menandai dari rekening mana modal diambil." },
          { label: "Tips", body: "Nonaktifkan (jangan hapus) rekening yang sudah tak dipakai supaya histori transaksi lama tetap utuh." },
        ]}
        addLabel="Tambah Bank Account"
        addPermission={RIGHTS.bankAccount.create}
        onAdd={() => setOpened({ row: null, n: Date.now() })}
      />
      <div className="flex flex-wrap items-center gap-2">
        <div className="relative w-full max-w-sm">
          <SearchIcon className="absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
          <Input className="pl-8" placeholder="Cari nama bank atau no rekening..." value={search} onChange={(e) => setSearch(e.target.value)} />
        </div>
        <Button variant={active === true ? "default" : "outline"} onClick={() => setActive(active === true ? undefined : true)}>
          Aktif
        </Button>
        <Button variant={active === false ? "default" : "outline"} onClick={() => setActive(active === false ? undefined : false)}>
          Tidak Aktif
        </Button>
        {anyFilter && (
          <Button variant="ghost" onClick={reset}>
            Reset Filter
          </Button>
        )}
        <FilterActions className="ml-auto" onRefresh={() => void refetch()} isRefreshing={isFetching} onReset={reset} />
      </div>
      <ListTable columns={COLUMNS} rows={data ? rows : undefined} rowKey={(a) => a.id} isLoading={isLoading} error={error} onRetry={() => void refetch()} actions={actions} />
      {opened && (
        <BankAccountDialog
          key={opened.n}
          row={opened.row}
          isPending={create.isPending || update.isPending}
          onClose={() => setOpened(null)}
          onSubmit={(f) => (opened.row ? update.mutate({ id: opened.row.id, f }) : create.mutate(f))}
        />
      )}
      <ConfirmDeleteDialog
        open={toDelete !== null}
        title="Hapus Bank Account?"
        isPending={remove.isPending}
        onCancel={() => setToDelete(null)}
        onConfirm={() => toDelete && remove.mutate(toDelete)}
        description={
          <>
            Apakah Anda yakin ingin menghapus bank account{" "}
            <b>
              {toDelete?.namaBank} - {toDelete?.noRekening}
            </b>
            ? Tindakan ini akan menonaktifkan bank account (soft delete).
          </>
        }
      />
    </div>
  );
}

/** The stored flag as the checkbox shows it: a row that says nothing is active. */
const activeFlag = (v: BankAccount["isActive"]) => (v === undefined || v === null ? true : v === true || v === 1);

function BankAccountDialog({
  row,
  isPending,
  onSubmit,
  onClose,
}: {
  row: BankAccount | null;
  isPending: boolean;
  onSubmit: (f: Form) => void;
  onClose: () => void;
}) {
  const form = useZodForm(schema, {
    defaultValues: { namaBank: row?.namaBank ?? "", noRekening: row?.noRekening ?? "", atasNama: row?.atasNama ?? "", isActive: activeFlag(row?.isActive) },
    ...CHECKED_ON_SUBMIT,
  });
  return (
    <Dialog open onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="sm:max-w-[480px]">
        <DialogHeader>
          <DialogTitle>{row ? "Edit Bank Account" : "Tambah Bank Account Baru"}</DialogTitle>
          <DialogDescription>{row ? "Ubah informasi bank account" : "Tambahkan bank account baru ke sistem"}</DialogDescription>
        </DialogHeader>
        <form
          className="grid gap-4"
          onSubmit={form.handleSubmit(onSubmit)}
        >
          <ControlledField control={form.control} name="namaBank" label="Nama Bank *" id="ba-nama">
            {(field) => <Input placeholder="BRI" {...field} />}
          </ControlledField>
          <ControlledField control={form.control} name="noRekening" label="No Rekening *" id="ba-norek">
            {(field) => <Input placeholder="1234567890" {...field} />}
          </ControlledField>
          <ControlledField control={form.control} name="atasNama" label="Atas Nama *" id="ba-atas">
            {(field) => <Input placeholder="CV. ORVI VARLO" {...field} />}
          </ControlledField>
          <label className="flex items-center gap-2 text-sm">
            <Controller
              control={form.control}
              name="isActive"
              render={({ field }) => <Checkbox checked={field.value} onCheckedChange={(c) => field.onChange(c === true)} />}
            />
            Is Active
            <span className="text-xs text-muted-foreground">Nonaktifkan untuk soft delete</span>
          </label>
          <DialogFooter>
            <Button type="button" variant="outline" disabled={isPending} onClick={onClose}>
              Batal
            </Button>
            <Button type="submit" disabled={isPending}>
              {row ? "Update" : "Simpan"}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
