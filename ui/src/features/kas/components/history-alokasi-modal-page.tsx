import { FilterIcon, Loader2Icon, XIcon } from "lucide-react";
import { useState } from "react";
import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "@/components/ui/alert-dialog";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardAction, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { DatePicker } from "@/components/ui/date-picker";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Skeleton } from "@/components/ui/small";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { formatCalendarDay, fromCalendarDay, toCalendarDay } from "@/lib/calendar-day";
import { formatCurrency } from "@/lib/format";
import { isActiveRecord, useKategoriAlokasiModalAll } from "../api/queries";
import type { TransaksiHistory } from "../api/transaksi-history-service";
import { useAlokasiModalHistoryMutations, useAlokasiModalHistoryQuery } from "../hooks/use-history-alokasi-modal";
import {
  historyRequest,
  JENIS_TRANSAKSI,
  jenisLabel,
  sisaOfRow,
  sisaStatus,
  usedShare,
  withFilter,
  type HistoryFilterState,
} from "../lib/history-rules";
import { KasPageHeader } from "./kas-page-parts";

const SUBTITLE = "Daftar history alokasi modal dengan tracking sisa";
const INFO = {
  title: "Tentang History Alokasi Modal",
  sections: [
    { label: "Apa ini", body: "Daftar riwayat alokasi modal beserta tracking sisa tiap alokasi — berapa yang sudah terpakai dan berapa yang tersisa." },
    { label: "Isi", body: "Tiap baris = satu alokasi modal dengan jumlah awal, terpakai, dan sisa. Sisa bisa dikembalikan lewat tombol Return." },
    { label: "Tips", body: "Kembalikan sisa alokasi yang tak terpakai supaya saldo modal kembali akurat." },
  ],
};
const COLUMNS = 7;
// A long category name is cut inside its field instead of pushing the next one aside.
const CUT_TRIGGER = "w-full min-w-0 *:data-[slot=select-value]:block *:data-[slot=select-value]:truncate";

export function HistoryAlokasiModalPage() {
  const [page, setPage] = useState(1);
  const [filters, setFilters] = useState<HistoryFilterState>({});
  const [confirming, setConfirming] = useState(false);
  const list = useAlokasiModalHistoryQuery(historyRequest(filters, page));
  const { returnSisaMutation } = useAlokasiModalHistoryMutations({ onReturned: () => setConfirming(false) });
  const change = (key: keyof HistoryFilterState, value: string) => {
    setFilters((f) => withFilter(f, key, value));
    setPage(1);
  };
  const rows = list.isError ? [] : (list.data?.data ?? []);
  const meta = list.isError ? undefined : list.data?.meta;
  const totalPages = typeof meta?.totalPages === "number" ? meta.totalPages : 0;
  const returning = returnSisaMutation.isPending;

  return (
    <div className="space-y-4 p-6">
      <KasPageHeader title="History Alokasi Modal" subtitle={SUBTITLE} info={INFO} infoAlign="start" />
      <Card>
        <CardHeader>
          <CardTitle>History Alokasi Modal</CardTitle>
          <CardDescription>{SUBTITLE}</CardDescription>
          <CardAction>
            <Button variant="outline" disabled={returning} onClick={() => setConfirming(true)}>
              {returning ? (
                <>
                  <Loader2Icon className="animate-spin" /> Processing...
                </>
              ) : (
                "Return Sisa Modal"
              )}
            </Button>
          </CardAction>
        </CardHeader>
      </Card>

      <HistoryFilterCard
        filters={filters}
        onChange={change}
        onClear={() => {
          setFilters({});
          setPage(1);
        }}
      />

      {list.isLoading && !list.data ? (
        <div className="space-y-2" data-testid="history-loading">
          {[0, 1, 2].map((i) => (
            <Skeleton key={i} className="h-10 w-full" />
          ))}
        </div>
      ) : (
        <div className="rounded-md border" data-testid="history-table">
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Tanggal</TableHead>
                <TableHead>Jenis</TableHead>
                <TableHead>Kategori</TableHead>
                <TableHead className="text-right">Jumlah</TableHead>
                <TableHead className="text-right">Sisa</TableHead>
                <TableHead>Status</TableHead>
                <TableHead>Keterangan</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {rows.length === 0 ? (
                <TableRow>
                  <TableCell colSpan={COLUMNS} className="h-20 text-center text-muted-foreground">
                    Tidak ada data.
                  </TableCell>
                </TableRow>
              ) : (
                rows.map((row) => <HistoryRow key={row.id} row={row} />)
              )}
            </TableBody>
          </Table>
        </div>
      )}

      {meta && totalPages > 1 && (
        <div className="flex flex-wrap items-center justify-between gap-2" data-testid="history-pager">
          <p className="text-sm text-muted-foreground">
            Menampilkan {rows.length} dari {meta.total ?? 0} transaksi
          </p>
          <div className="flex items-center gap-2">
            <Button variant="outline" size="sm" disabled={page <= 1 || list.isFetching} onClick={() => setPage((p) => Math.max(1, p - 1))}>
              Previous
            </Button>
            <span className="text-sm">
              Halaman {page} dari {totalPages}
            </span>
            <Button
              variant="outline"
              size="sm"
              disabled={page >= totalPages || list.isFetching}
              onClick={() => setPage((p) => Math.min(totalPages, p + 1))}
            >
              Next
            </Button>
          </div>
        </div>
      )}

      <AlertDialog open={confirming} onOpenChange={(o) => !o && !returning && setConfirming(false)}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>Return Sisa Modal</AlertDialogTitle>
            <AlertDialogDescription>
              Apakah Anda yakin ingin melakukan return sisa modal secara manual? Tindakan ini akan mengembalikan semua sisa modal dari hari sebelumnya ke tabel
              modal.
            </AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel disabled={returning}>Batal</AlertDialogCancel>
            <Button disabled={returning} onClick={() => returnSisaMutation.mutate(undefined)}>
              {returning ? (
                <>
                  <Loader2Icon className="animate-spin" /> Processing...
                </>
              ) : (
                "Ya, Return Sisa"
              )}
            </Button>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </div>
  );
}

function HistoryRow({ row }: { row: TransaksiHistory }) {
  const sisa = sisaOfRow(row);
  const kategori = row.kategoriAlokasiModal;
  const status = sisaStatus(sisa);
  return (
    <TableRow data-testid="history-row" data-id={row.id}>
      <TableCell>{formatCalendarDay(row.tanggal)}</TableCell>
      <TableCell>
        <Badge variant={row.jenis === "alokasi" ? "default" : "secondary"}>{jenisLabel(row.jenis)}</Badge>
      </TableCell>
      <TableCell>
        <div className="font-medium">{kategori?.nama || "-"}</div>
        {kategori?.kode && <div className="text-xs text-muted-foreground">{kategori.kode}</div>}
      </TableCell>
      <TableCell className="text-right">{formatCurrency(typeof row.jumlah === "number" ? row.jumlah : 0)}</TableCell>
      <TableCell className="text-right">
        <div>{formatCurrency(sisa)}</div>
        <div className="text-xs text-muted-foreground">{usedShare(row.jumlah, sisa)}% terpakai</div>
      </TableCell>
      <TableCell>
        <Badge variant={status === "Habis" ? "default" : "secondary"}>{status}</Badge>
      </TableCell>
      <TableCell className="max-w-[16rem] truncate">{row.keterangan || "-"}</TableCell>
    </TableRow>
  );
}

function HistoryFilterCard({
  filters,
  onChange,
  onClear,
}: {
  filters: HistoryFilterState;
  onChange: (key: keyof HistoryFilterState, value: string) => void;
  onClear: () => void;
}) {
  const kategori = useKategoriAlokasiModalAll();
  const active = (kategori.data ?? []).filter(isActiveRecord);
  const day = (key: "tanggalFrom" | "tanggalTo") => (d: Date | undefined) => onChange(key, d ? toCalendarDay(d) : "");
  const text = (v: string | number | undefined) => (typeof v === "string" ? v : "");
  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <FilterIcon className="size-4" /> Filter
        </CardTitle>
        {Object.keys(filters).length > 0 && (
          <CardAction>
            <Button variant="ghost" size="sm" onClick={onClear}>
              <XIcon /> Clear
            </Button>
          </CardAction>
        )}
      </CardHeader>
      <CardContent className="grid gap-4 md:grid-cols-5 [&>div]:min-w-0">
        <div className="grid gap-2">
          <Label htmlFor="history-dari">Tanggal Dari</Label>
          <DatePicker id="history-dari" value={fromCalendarDay(filters.tanggalFrom)} onChange={day("tanggalFrom")} />
        </div>
        <div className="grid gap-2">
          <Label htmlFor="history-sampai">Tanggal Sampai</Label>
          <DatePicker id="history-sampai" value={fromCalendarDay(filters.tanggalTo)} onChange={day("tanggalTo")} />
        </div>
        <div className="grid gap-2">
          <Label htmlFor="history-jenis">Jenis Transaksi</Label>
          <Select value={text(filters.jenis)} onValueChange={(v) => onChange("jenis", v)}>
            <SelectTrigger id="history-jenis" className={CUT_TRIGGER} data-testid="history-jenis">
              <SelectValue placeholder="Semua jenis" />
            </SelectTrigger>
            <SelectContent>
              {JENIS_TRANSAKSI.map(([value, label]) => (
                <SelectItem key={value} value={value}>
                  {label}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </div>
        <div className="grid gap-2">
          <Label htmlFor="history-kategori">Kategori</Label>
          <Select value={text(filters.kategoriAlokasiModalId)} onValueChange={(v) => onChange("kategoriAlokasiModalId", v)}>
            <SelectTrigger id="history-kategori" className={CUT_TRIGGER} data-testid="history-kategori">
              <SelectValue placeholder="Semua kategori" />
            </SelectTrigger>
            <SelectContent>
              {active.map((k) => (
                <SelectItem key={k.id} value={k.id}>
                  {k.kode} - {k.nama}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </div>
        <div className="grid gap-2">
          <Label htmlFor="history-sisa">Minimal Sisa</Label>
          <MinimalSisaInput onChange={(v) => onChange("sisaGreaterThan", v)} cleared={!("sisaGreaterThan" in filters)} />
        </div>
      </CardContent>
    </Card>
  );
}

// The typed text stays as typed ("0.", "0.0"); the filter gets its number.
function MinimalSisaInput({ onChange, cleared }: { onChange: (v: string) => void; cleared: boolean }) {
  const [typed, setTyped] = useState("");
  const shown = cleared ? "" : typed;
  return (
    <Input
      id="history-sisa"
      type="number"
      min={0}
      step={0.01}
      placeholder="0"
      value={shown}
      onChange={(e) => {
        setTyped(e.target.value);
        onChange(e.target.value);
      }}
    />
  );
}
