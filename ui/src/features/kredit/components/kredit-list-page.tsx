import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { FilePlusIcon, PlusIcon, SearchIcon } from "lucide-react";
import { useState } from "react";
import { ListTable, type ListColumn } from "@/components/list/list-table";
import { Dash } from "@/components/list/page-header";
import type { RowAction } from "@/components/list/row-menu";
import { StatusBadge } from "@/components/form/status-badge";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { formatCalendarDay } from "@/lib/calendar-day";
import { formatCurrency } from "@/lib/format";
import { DEFAULT_LIMIT } from "@/lib/paging";
import { kreditService, type Kredit } from "../api/kredit-service";
import { useActiveSuppliers } from "../api/suppliers";
import { KreditFormDialog } from "./kredit-form-dialog";

const ALL = "__all__";

const COLUMNS: ListColumn<Kredit>[] = [
  { header: "Relasi", cell: (k) => <span className="font-medium">{k.supplier?.nama || "-"}</span> },
  { header: "Tanggal Kredit", cell: (k) => formatCalendarDay(k.tanggalKredit) },
  { header: "Jenis Kredit", cell: (k) => k.jenisKredit },
  { header: "Nilai Awal", cell: (k) => formatCurrency(k.nilaiAwal), className: "text-right" },
  { header: "Terpotong", cell: (k) => formatCurrency(k.totalTerpotong), className: "text-right" },
  { header: "Sisa", cell: (k) => <span className="font-medium text-red-600">{formatCurrency(k.sisa)}</span>, className: "text-right" },
  { header: "Status", cell: (k) => <StatusBadge of="kredit" status={k.status} /> },
  { header: "Keterangan", cell: (k) => <Dash value={k.keterangan} />, className: "max-w-[16rem] truncate" },
];

type Status = "aktif" | "lunas" | undefined;

export function KreditListPage() {
  const [page, setPage] = useState(1);
  const [search, setSearch] = useState("");
  const [supplierId, setSupplierId] = useState("");
  const [status, setStatus] = useState<Status>(undefined);
  // The dialog: closed, open for a new credit (null), or open on one credit.
  const [editing, setEditing] = useState<{ kredit: Kredit | null; n: number } | null>(null);
  const suppliers = useActiveSuppliers();

  const list = useQuery({
    queryKey: ["kredits", page, search, supplierId, status ?? "", ""],
    placeholderData: keepPreviousData,
    queryFn: async () => {
      try {
        return await kreditService.list({ page, limit: DEFAULT_LIMIT, search, supplierId, status });
      } catch (error) {
        console.error("[KREDIT-PAGE] Error in queryFn:", error);
        throw error;
      }
    },
  });

  const toPageOne = <T,>(set: (v: T) => void) => (v: T) => {
    set(v);
    setPage(1);
  };
  const toggle = (s: Status) => toPageOne(setStatus)(status === s ? undefined : s);
  const reset = () => {
    setSearch("");
    setSupplierId("");
    setStatus(undefined);
    setPage(1);
  };
  const actions: RowAction<Kredit>[] = [{ label: "Edit", onSelect: (k) => setEditing({ kredit: k, n: Date.now() }) }];
  const navigate = useNavigate();

  return (
    <div className="space-y-4 p-6">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-bold tracking-tight">Kredit Relasi</h1>
          <p className="text-sm text-muted-foreground">Kelola kredit/hutang supplier</p>
        </div>
        <div className="flex flex-wrap gap-2">
          {/* The full-page form has no menu entry: this list is the way to it. */}
          <Button variant="outline" onClick={() => void navigate({ to: "/kredit/create" })}>
            <FilePlusIcon />
            Input Kredit
          </Button>
          <Button onClick={() => setEditing({ kredit: null, n: Date.now() })}>
            <PlusIcon />
            Tambah Kredit
          </Button>
        </div>
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <div className="relative w-full max-w-sm">
          <SearchIcon className="absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
          <Input
            className="pl-8"
            placeholder="Cari jenis kredit atau keterangan..."
            value={search}
            onChange={(e) => toPageOne(setSearch)(e.target.value)}
          />
        </div>
        <Select value={supplierId || ALL} onValueChange={(v) => toPageOne(setSupplierId)(v === ALL ? "" : v)}>
          <SelectTrigger className="w-56" aria-label="Filter relasi">
            <SelectValue placeholder="Semua Relasi" />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value={ALL}>Semua Relasi</SelectItem>
            {(suppliers.data ?? []).map((s) => (
              <SelectItem key={s.id} value={s.id}>
                {s.nama}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
        <Button variant={status === "aktif" ? "default" : "outline"} onClick={() => toggle("aktif")}>
          Aktif
        </Button>
        <Button variant={status === "lunas" ? "default" : "outline"} onClick={() => toggle("lunas")}>
          Lunas
        </Button>
        <Button variant="outline" onClick={reset}>
          Reset
        </Button>
      </div>
      <ListTable
        columns={COLUMNS}
        rows={list.data?.data}
        rowKey={(k) => k.id}
        isLoading={list.isLoading}
        error={list.error}
        onRetry={() => void list.refetch()}
        actions={actions}
        meta={list.data?.meta ?? { page, limit: DEFAULT_LIMIT, total: 0, totalPages: 0 }}
        onPageChange={setPage}
      />
      {editing && (
        <KreditFormDialog key={editing.n} kredit={editing.kredit} suppliers={suppliers.data ?? []} onClose={() => setEditing(null)} />
      )}
    </div>
  );
}
