import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { SearchIcon } from "lucide-react";
import { useState } from "react";
import { ConfirmDeleteDialog } from "@/components/list/confirm-dialog";
import { ListTable, type ListColumn } from "@/components/list/list-table";
import { ActiveBadge } from "@/components/form/status-badge";
import { Dash, ListPageHeader } from "@/components/list/page-header";
import type { RowAction } from "@/components/list/row-menu";
import { Button } from "@/components/ui/button";
import { FilterActions } from "@/components/ui/composites";
import { Input } from "@/components/ui/input";
import { formatCurrency } from "@/lib/format";
import { DEFAULT_LIMIT } from "@/lib/paging";
import { RIGHTS } from "@/lib/rights";
import { useListFilters } from "@/stores/saved-filters";
import { supplierApi, supplierKeys } from "@/entities/supplier/api";
import type { Supplier, SupplierListFilters } from "@/entities/supplier/types";
import { useSupplierWrites } from "../../api/supplier-writes";
import { emptySupplierDraft, resolveAccounts, supplierDraftOf, type SupplierDraft } from "../../lib/supplier-form";
import { SupplierDialog } from "./supplier-dialog";

const COLUMNS: ListColumn<Supplier>[] = [
  { header: "Nama", cell: (s) => <span className="font-semibold">{s.nama}</span> },
  { header: "Alamat", cell: (s) => <Dash value={s.alamat} />, className: "max-w-[16rem] truncate" },
  { header: "No HP", cell: (s) => <Dash value={s.noHp} /> },
  { header: "No Rekening", cell: (s) => <Dash value={s.noRekening} /> },
  { header: "Nama Bank", cell: (s) => <Dash value={s.namaBank} /> },
  { header: "Total Kredit Aktif", cell: (s) => (s.totalKreditAktif ? formatCurrency(s.totalKreditAktif) : "-") },
  { header: "Status", cell: (s) => <ActiveBadge active={s.isActive} /> },
];

const NO_FILTERS: { search: string; isActive?: boolean; hasKredit?: boolean } = { search: "" };

interface Opened {
  supplier: Supplier | null;
  draft: SupplierDraft;
  n: number;
}

export function SupplierPage() {
  const [page, setPage] = useState(1);
  const { filters, setFilters, resetFilters } = useListFilters("suppliers", NO_FILTERS);
  const [opened, setOpened] = useState<Opened | null>(null);
  const [toDelete, setToDelete] = useState<Supplier | null>(null);

  const shown: SupplierListFilters = {
    page,
    limit: DEFAULT_LIMIT,
    search: filters.search || undefined,
    isActive: filters.isActive,
    hasKredit: filters.hasKredit,
  };
  const list = useQuery({
    queryKey: supplierKeys.list(shown),
    placeholderData: keepPreviousData,
    queryFn: async () => {
      try {
        const answer = await supplierApi.list(shown);
        performance.mark("suppliers:answer");
        return answer;
      } catch (error) {
        console.error("[SUPPLIER-PAGE] Error in queryFn:", error);
        throw error;
      }
    },
  });

  const change = (f: Partial<typeof NO_FILTERS>) => {
    setFilters(f);
    setPage(1);
  };
  const reset = () => {
    resetFilters();
    setPage(1);
  };

  const openEdit = async (s: Supplier) => {
    const accounts = await resolveAccounts(s, supplierApi.linkedBankAccounts);
    setOpened({ supplier: s, draft: supplierDraftOf(s, accounts), n: Date.now() });
  };

  const close = () => setOpened(null);
  // A save refused as made from an older copy: the dialog keeps the input and is based on the
  // server's copy from now on, so saving again is the user's informed choice.
  const conflicted = async (s: Supplier) => {
    try {
      const fresh = await supplierApi.byId(s.id);
      setOpened((o) => (o && o.supplier?.id === s.id ? { ...o, supplier: fresh } : o));
    } catch {
      // Deleted on the server: a save stays refused.
    }
  };
  const { create, update, remove } = useSupplierWrites({ saved: close, deleted: () => setToDelete(null), conflicted });

  const actions: RowAction<Supplier>[] = [
    { label: "Edit", permission: RIGHTS.supplier.update, onSelect: (s) => void openEdit(s) },
    { label: "Hapus", permission: RIGHTS.supplier.delete, variant: "destructive", onSelect: setToDelete },
  ];

  const toggle = (key: "isActive" | "hasKredit", value: boolean) => change({ [key]: filters[key] === value ? undefined : value });

  return (
    <div className="space-y-4 p-6">
      <ListPageHeader
        title="Master Data - Relasi"
        subtitle="Kelola data relasi (pemasok TBS)"
        helpTitle="Tentang Relasi"
        help={[
          { label: "Apa ini", body: "Daftar relasi/pemasok TBS — pihak yang menyetor TBS ke kita." },
          { label: "Isi", body: "Nama & data relasi. Dipakai saat input reflas/nota untuk menandai sumber TBS." },
          { label: "Tips", body: "Penamaan yang konsisten bikin rekap pembelian per-relasi lebih akurat." },
        ]}
        addLabel="Tambah Relasi"
        addPermission={RIGHTS.supplier.create}
        onAdd={() => setOpened({ supplier: null, draft: emptySupplierDraft(), n: Date.now() })}
      />
      <div className="flex flex-wrap items-center gap-2">
        <div className="relative w-full max-w-sm">
          <SearchIcon className="absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
          <Input className="pl-8" placeholder="Cari nama atau no HP supplier..." value={filters.search} onChange={(e) => change({ search: e.target.value })} />
        </div>
        <Button variant={filters.isActive === true ? "default" : "outline"} onClick={() => toggle("isActive", true)}>
          Aktif
        </Button>
        <Button variant={filters.isActive === false ? "default" : "outline"} onClick={() => toggle("isActive", false)}>
          Tidak Aktif
        </Button>
        <Button variant={filters.hasKredit ? "default" : "outline"} onClick={() => change({ hasKredit: filters.hasKredit ? undefined : true })}>
          Punya Kredit
        </Button>
        <FilterActions className="ml-auto" onRefresh={() => void list.refetch()} isRefreshing={list.isFetching} onReset={reset} />
      </div>
      <ListTable
        columns={COLUMNS}
        rows={list.data?.data}
        rowKey={(s) => s.id}
        isLoading={list.isLoading}
        error={list.error}
        onRetry={() => void list.refetch()}
        actions={actions}
        meta={list.data?.meta}
        onPageChange={setPage}
        markName="suppliers"
      />
      {opened && (
        <SupplierDialog
          key={opened.n}
          editing={opened.supplier !== null}
          initial={opened.draft}
          isPending={create.isPending || update.isPending}
          onClose={close}
          onSubmit={(d) => (opened.supplier ? update.mutate({ s: opened.supplier, before: opened.draft, d }) : create.mutate(d))}
        />
      )}
      <ConfirmDeleteDialog
        open={toDelete !== null}
        title="Hapus Supplier?"
        isPending={remove.isPending}
        onCancel={() => setToDelete(null)}
        onConfirm={() => toDelete && remove.mutate(toDelete)}
        description={
          <>
            Apakah Anda yakin ingin menghapus supplier <b>{toDelete?.nama}</b>? Tindakan ini akan menonaktifkan supplier (soft delete).
          </>
        }
      />
    </div>
  );
}
