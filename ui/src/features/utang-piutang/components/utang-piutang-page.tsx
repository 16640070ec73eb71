import { useQuery } from "@tanstack/react-query";
import { ChevronRightIcon, PlusIcon, SearchIcon } from "lucide-react";
import { useState } from "react";
import { StatusBadge } from "@/components/form/status-badge";
import { ConfirmDeleteDialog } from "@/components/list/confirm-dialog";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { InfoPopover } from "@/components/ui/composites";
import { Input } from "@/components/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Skeleton, Tabs, TabsList, TabsTrigger } from "@/components/ui/small";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { getErrorMessage } from "@/lib/errors";
import { usePermission } from "@/lib/permissions";
import { RIGHTS } from "@/lib/rights";
import { utangPiutangService, type UtangPiutang } from "../api/utang-piutang-service";
import { useRemoveUtangPiutang } from "../api/utang-piutang-writes";
import { DEFAULT_FILTERS, listParamsOf, outstanding, type ListFilterState } from "../lib/ledger";
import { CatatUtangPiutangDialog } from "./catat-utang-piutang-dialog";
import { JatuhTempo, JenisBadge } from "./ledger-bits";
import { UtangPiutangDetailDialog } from "./utang-piutang-detail-dialog";
import { formatCurrency } from "@/lib/format";

const HELP = [
  {
    label: "Apa ini?",
    body: "Ledger utang (kewajiban ke supplier/mill) & piutang (klaim ke mill/supplier) yang TIDAK lewat alur BA atau nota standar. Biasanya untuk koreksi salah bayar, dana talangan, dll.",
  },
  {
    label: "Sumber otomatis",
    body: (
      <>
        Salah bayar yang ACC otomatis bikin piutang ke supplier (sumber = <code>salah_bayar</code>) untuk dipotong di pembayaran berikutnya. Selebihnya = manual
        (sumber = <code>manual</code>).
      </>
    ),
  },
  {
    label: "Status",
    body: (
      <>
        <b>aktif</b>: sisa &gt; 0, masih bisa dibayar/dipotong.
        <br />
        <b>lunas</b>: sisa = 0, otomatis tertutup.
      </>
    ),
  },
  { label: "Cicilan", body: "Tiap entry bisa di-cicil bertahap (tombol Bayar). Total bayar >= nominal awal → status berubah ke lunas." },
  {
    label: "Lihat aging",
    body: (
      <>
        Untuk umur per bucket (0–30 / 31–60 / 61–90 / 90+), buka Ringkasan Buku Kas → tab <b>Aging</b>.
      </>
    ),
  },
];

function SummaryCard({ title, value, tone }: { title: string; value: string; tone: string }) {
  return (
    <Card className="gap-2 py-4">
      <CardHeader className="px-4">
        <CardTitle className="text-sm font-medium text-muted-foreground">{title}</CardTitle>
      </CardHeader>
      <CardContent className={`px-4 text-2xl font-bold ${tone}`}>{value}</CardContent>
    </Card>
  );
}

function EntryRows({
  rows,
  isLoading,
  error,
  onRetry,
  onOpen,
}: {
  rows: UtangPiutang[] | undefined;
  isLoading: boolean;
  error: unknown;
  onRetry: () => void;
  onOpen: (e: UtangPiutang) => void;
}) {
  // A failed read is no empty ledger: the user reads why, never "no data".
  if (error && !rows)
    return (
      <TableRow>
        <TableCell colSpan={6} className="h-20 text-center" data-testid="utang-piutang-error">
          <p className="text-destructive">{getErrorMessage(error, "Gagal memuat utang piutang")}</p>
          <Button variant="outline" size="sm" className="mt-2" onClick={onRetry}>
            Coba lagi
          </Button>
        </TableCell>
      </TableRow>
    );
  if (isLoading && !rows)
    return (
      <>
        {[0, 1, 2, 3].map((i) => (
          <TableRow key={i}>
            <TableCell colSpan={6}>
              <Skeleton className="h-6 w-full" />
            </TableCell>
          </TableRow>
        ))}
      </>
    );
  if (!rows || rows.length === 0)
    return (
      <TableRow>
        <TableCell colSpan={6} className="h-20 text-center text-muted-foreground">
          Tidak ada data sesuai filter.
        </TableCell>
      </TableRow>
    );
  return (
    <>
      {rows.map((e) => (
        <TableRow key={e.id} className="cursor-pointer" onClick={() => onOpen(e)}>
          <TableCell>
            <JenisBadge jenis={e.jenis} />
          </TableCell>
          <TableCell>
            <div className="font-medium">{e.pihakNama}</div>
            <div className="flex items-center gap-1 text-xs text-muted-foreground">
              {String(e.pihakType ?? "").toUpperCase()}
              {e.sumber === "salah_bayar" && (
                <Badge variant="outline" className="border-amber-300 bg-amber-50 text-amber-800">
                  Dari Salah Bayar
                </Badge>
              )}
            </div>
          </TableCell>
          <TableCell className="text-right">
            <div className="font-semibold">{formatCurrency(e.nominalSisa)}</div>
            {Number(e.nominalSisa) < Number(e.nominalAwal) && <div className="text-xs text-muted-foreground">dari {formatCurrency(e.nominalAwal)}</div>}
          </TableCell>
          <TableCell>
            <StatusBadge of="ledger" status={e.status} />
          </TableCell>
          <TableCell>
            <JatuhTempo entry={e} />
          </TableCell>
          <TableCell className="w-8 text-muted-foreground">
            <ChevronRightIcon className="size-4" />
          </TableCell>
        </TableRow>
      ))}
    </>
  );
}

export function UtangPiutangPage() {
  const canWrite = usePermission(RIGHTS.bukuKas.utangPiutangWrite);
  const [filters, setFilters] = useState<ListFilterState>(DEFAULT_FILTERS);
  const [creating, setCreating] = useState(false);
  const [opened, setOpened] = useState<UtangPiutang | null>(null);
  const [toDelete, setToDelete] = useState<UtangPiutang | null>(null);
  const params = listParamsOf(filters);

  const list = useQuery({
    queryKey: ["utang-piutang", params],
    queryFn: async () => (await utangPiutangService.list(params)).data,
  });
  const rows = list.data;
  const utang = outstanding(rows ?? [], "utang");
  const piutang = outstanding(rows ?? [], "piutang");

  const remove = useRemoveUtangPiutang(() => setToDelete(null));
  const set = (patch: Partial<ListFilterState>) => setFilters((f) => ({ ...f, ...patch }));

  return (
    <div className="space-y-4 p-6">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <div className="flex items-center gap-1">
            <h1 className="text-2xl font-bold tracking-tight">Utang Piutang</h1>
            <InfoPopover title="Tentang Utang Piutang" sections={HELP} align="start" />
          </div>
          <p className="text-sm text-muted-foreground">Catat utang &amp; piutang ke supplier/mill, lengkap dengan log cicilan.</p>
        </div>
        {canWrite && (
          <Button onClick={() => setCreating(true)}>
            <PlusIcon />
            Catat Baru
          </Button>
        )}
      </div>

      <div className="grid gap-3 sm:grid-cols-2" data-testid="outstanding">
        <SummaryCard title={`Outstanding Utang (${rows ? utang.count : "—"})`} value={rows ? formatCurrency(utang.total) : "—"} tone="text-orange-700" />
        <SummaryCard title={`Outstanding Piutang (${rows ? piutang.count : "—"})`} value={rows ? formatCurrency(piutang.total) : "—"} tone="text-sky-700" />
      </div>

      <div className="flex flex-wrap items-center gap-2">
        <Tabs value={filters.jenis} onValueChange={(v) => set({ jenis: v as ListFilterState["jenis"] })}>
          <TabsList>
            <TabsTrigger value="semua">Semua</TabsTrigger>
            <TabsTrigger value="utang">Utang</TabsTrigger>
            <TabsTrigger value="piutang">Piutang</TabsTrigger>
          </TabsList>
        </Tabs>
        <Select value={filters.status} onValueChange={(v) => set({ status: v as ListFilterState["status"] })}>
          <SelectTrigger className="w-40" aria-label="Filter status">
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value="semua">Semua status</SelectItem>
            <SelectItem value="aktif">Aktif</SelectItem>
            <SelectItem value="lunas">Lunas</SelectItem>
          </SelectContent>
        </Select>
        <Select value={filters.pihakType} onValueChange={(v) => set({ pihakType: v as ListFilterState["pihakType"] })}>
          <SelectTrigger className="w-40" aria-label="Filter pihak">
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value="semua">Semua pihak</SelectItem>
            <SelectItem value="supplier">Supplier</SelectItem>
            <SelectItem value="mill">Mill</SelectItem>
          </SelectContent>
        </Select>
        <div className="relative w-full max-w-xs">
          <SearchIcon className="absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
          <Input className="pl-8" placeholder="Cari nama / keterangan..." maxLength={200} value={filters.search} onChange={(e) => set({ search: e.target.value })} />
        </div>
      </div>

      <div className="rounded-md border" data-testid="utang-piutang-table">
        <Table>
          <TableHeader>
            <TableRow>
              <TableHead>Jenis</TableHead>
              <TableHead>Pihak</TableHead>
              <TableHead className="text-right">Sisa</TableHead>
              <TableHead>Status</TableHead>
              <TableHead>Jatuh Tempo</TableHead>
              <TableHead className="w-8" />
            </TableRow>
          </TableHeader>
          <TableBody>
            <EntryRows rows={rows} isLoading={list.isLoading} error={list.error} onRetry={() => void list.refetch()} onOpen={setOpened} />
          </TableBody>
        </Table>
      </div>

      {creating && <CatatUtangPiutangDialog onClose={() => setCreating(false)} />}
      {opened && (
        <UtangPiutangDetailDialog
          entry={opened}
          canWrite={canWrite}
          onClose={() => setOpened(null)}
          onDelete={(e) => {
            setOpened(null);
            setToDelete(e);
          }}
        />
      )}
      <ConfirmDeleteDialog
        open={toDelete !== null}
        title="Hapus catatan?"
        confirmLabel="Ya, hapus"
        pendingLabel="Menghapus..."
        isPending={remove.isPending}
        onCancel={() => setToDelete(null)}
        onConfirm={() => toDelete && remove.mutate(toDelete)}
        description={
          <>
            {toDelete?.jenis === "utang" ? "Utang" : "Piutang"} ke <b>{toDelete?.pihakNama}</b> beserta semua log cicilannya akan dihapus permanen.
          </>
        }
      />
    </div>
  );
}
