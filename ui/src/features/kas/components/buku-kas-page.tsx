import { SearchIcon } from "lucide-react";
import { useState } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent } from "@/components/ui/card";
import { DatePicker } from "@/components/ui/date-picker";
import { Input } from "@/components/ui/input";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { Skeleton } from "@/components/ui/small";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { toCalendarDay } from "@/lib/calendar-day";
import { formatCurrency, formatDate } from "@/lib/format";
import { useKategoriTransaksiQuery, type KategoriTransaksi } from "../api/queries";
import type { BukuKasEntry } from "../api/kategori-transaksi-service";
import { useBukuKasQuery } from "../hooks/use-kategori-transaksi";
import { bukuKasPaging, bukuKasRequest, type BukuKasFilter } from "../lib/buku-kas-rules";

const NO_FILTER: BukuKasFilter = { search: "", dari: undefined, sampai: undefined, kategoriId: undefined };
const COLUMNS = 7;

export function BukuKasPage() {
  const [page, setPage] = useState(1);
  const [filter, setFilter] = useState<BukuKasFilter>(NO_FILTER);
  const kategori = useKategoriTransaksiQuery(null);
  const list = useBukuKasQuery(bukuKasRequest(filter, page, toCalendarDay));
  const change = (patch: Partial<BukuKasFilter>) => {
    setFilter((f) => ({ ...f, ...patch }));
    setPage(1);
  };
  const rows = list.isError ? [] : (list.data?.data ?? []);
  const paging = bukuKasPaging(list.isError ? undefined : list.data?.meta);
  const filtered = filter.search !== "" || filter.dari !== undefined || filter.sampai !== undefined || filter.kategoriId !== undefined;

  return (
    <div className="space-y-4 p-6">
      <div>
        <h1 className="text-2xl font-bold tracking-tight">Buku Kas</h1>
        <p className="text-sm text-muted-foreground">Daftar transaksi pembukuan (debit, kredit, saldo)</p>
      </div>
      <Card>
        <CardContent className="flex flex-wrap items-center gap-2">
          <div className="relative w-full max-w-xs">
            <SearchIcon className="absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
            <Input
              className="pl-8"
              placeholder="Cari no bukti atau keterangan..."
              value={filter.search}
              onChange={(e) => change({ search: e.target.value })}
            />
          </div>
          <DatePicker className="w-44" value={filter.dari} onChange={(d) => change({ dari: d })} placeholder="Dari Tanggal" />
          <DatePicker className="w-44" value={filter.sampai} onChange={(d) => change({ sampai: d })} placeholder="Sampai Tanggal" />
          <SearchableSelect<KategoriTransaksi>
            className="w-56"
            items={kategori.data ?? []}
            value={filter.kategoriId}
            onSelect={(kategoriId) => change({ kategoriId })}
            placeholder="Filter Kategori"
            searchPlaceholder="Cari kategori..."
            allLabel="Semua Kategori"
            itemKey={(k) => k.id}
            itemLabel={(k) => k.nama}
          />
          {filtered && (
            <Button variant="outline" onClick={() => change(NO_FILTER)}>
              Reset Filter
            </Button>
          )}
        </CardContent>
      </Card>

      <div className="rounded-md border" data-testid="buku-kas-table">
        <Table>
          <TableHeader>
            <TableRow>
              <TableHead>Tanggal</TableHead>
              <TableHead>No Bukti</TableHead>
              <TableHead>Kategori</TableHead>
              <TableHead>Keterangan</TableHead>
              <TableHead className="text-right">Debit</TableHead>
              <TableHead className="text-right">Kredit</TableHead>
              <TableHead className="text-right">Saldo</TableHead>
            </TableRow>
          </TableHeader>
          <TableBody>
            {list.isLoading && !list.data ? (
              [0, 1, 2].map((i) => (
                <TableRow key={i}>
                  <TableCell colSpan={COLUMNS}>
                    <Skeleton className="h-6 w-full" />
                  </TableCell>
                </TableRow>
              ))
            ) : rows.length === 0 ? (
              <TableRow>
                <TableCell colSpan={COLUMNS} className="h-20 text-center text-muted-foreground">
                  Tidak ada data.
                </TableCell>
              </TableRow>
            ) : (
              rows.map((row, i) => <BukuKasRow key={row.id ?? `${row.noBukti}-${i}`} row={row} />)
            )}
          </TableBody>
        </Table>
        <div className="flex flex-wrap items-center justify-between gap-2 border-t px-2 py-3" data-testid="buku-kas-footer">
          <p className="text-sm text-muted-foreground">
            Menampilkan halaman {paging.page} dari {paging.totalPages} (Total: {paging.total} data)
          </p>
          <div className="flex gap-2">
            <Button variant="outline" size="sm" disabled={page <= 1} onClick={() => setPage((p) => Math.max(1, p - 1))}>
              Sebelumnya
            </Button>
            <Button variant="outline" size="sm" disabled={page >= paging.lastPage} onClick={() => setPage((p) => p + 1)}>
              Selanjutnya
            </Button>
          </div>
        </div>
      </div>
    </div>
  );
}

// A muted "-" for an amount of 0 or none.
function Amount({ value, className }: { value: number | null | undefined; className: string }) {
  if (typeof value !== "number" || !Number.isFinite(value) || value === 0) return <span className="text-muted-foreground">-</span>;
  return <span className={className}>{formatCurrency(value)}</span>;
}

function BukuKasRow({ row }: { row: BukuKasEntry }) {
  return (
    <TableRow data-testid="buku-kas-row">
      <TableCell className="font-medium">{formatDate(row.tanggal, "dd MMM yyyy HH:mm")}</TableCell>
      <TableCell className="font-medium">{row.noBukti}</TableCell>
      <TableCell>
        {row.kategori?.nama ? (
          <Badge variant="outline" className="max-w-[9rem]" title={row.kategori.nama}>
            <span className="truncate">{row.kategori.nama}</span>
          </Badge>
        ) : (
          <span className="text-muted-foreground">-</span>
        )}
      </TableCell>
      <TableCell className="max-w-[9rem] truncate" title={row.keterangan ?? undefined}>
        {row.keterangan}
      </TableCell>
      <TableCell className="text-right">
        <Amount value={row.debit} className="text-green-600" />
      </TableCell>
      <TableCell className="text-right">
        <Amount value={row.kredit} className="text-red-600" />
      </TableCell>
      <TableCell className="text-right font-bold">{formatCurrency(typeof row.saldo === "number" ? row.saldo : 0)}</TableCell>
    </TableRow>
  );
}
