import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { RefreshCwIcon } from "lucide-react";
import { useState } from "react";
import { ReadFailedRow } from "@/components/list/read-failed";
import { RowMenu, type RowAction, type RowMenuState } from "@/components/list/row-menu";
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
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { InfoPopover } from "@/components/ui/composites";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { Textarea } from "@/components/ui/textarea";
import { DateField } from "@/components/ui/date-field";
import { useActionKeys } from "@/lib/action-key";
import { getErrorMessage } from "@/lib/errors";
import { formatCurrency, formatDate } from "@/lib/format";
import { toast } from "@/lib/toast";
import { openStandaloneWindow, windowLabel } from "@/lib/windows";
import { canConfirm, JENIS_LABELS, noteOf, pageOf, salahBayarService, type SalahBayar, type SalahBayarFilters } from "../api/salah-bayar-service";
import { refreshAfterWrite } from "@/lib/write-refresh";

const ALL = "all";
const dash = (v: unknown) => (typeof v === "string" && v.trim() !== "" ? v : "-");

function StatusBadge({ status }: { status?: string | null }) {
  if (status === "open") return <Badge variant="destructive">Open</Badge>;
  if (status === "confirmed") return <Badge>Dikonfirmasi</Badge>;
  if (status === "resolved") return <Badge variant="secondary">Resolved</Badge>;
  return <Badge variant="outline">{dash(status)}</Badge>;
}

function baPeriod(r: SalahBayar): string {
  return r.baPeriodeAwal && r.baPeriodeAkhir ? `${formatDate(r.baPeriodeAwal)} – ${formatDate(r.baPeriodeAkhir)}` : "-";
}

type Mode = "confirm" | "reject";

/** "Salah Bayar": the wrong-payment cases, their confirmation, rejection and deletion. */
export function SalahBayarPage({ beritaAcaraId }: { beritaAcaraId?: string }) {
  const client = useQueryClient();
  const navigate = useNavigate();
  const [status, setStatus] = useState("open");
  const [jenis, setJenis] = useState(ALL);
  const [search, setSearch] = useState("");
  const [from, setFrom] = useState("");
  const [to, setTo] = useState("");
  const [page, setPage] = useState(1);
  const [action, setAction] = useState<{ row: SalahBayar; mode: Mode; note: string } | null>(null);
  const [toDelete, setToDelete] = useState<SalahBayar | null>(null);
  const [busy, setBusy] = useState(false);
  const [menu, setMenu] = useState<RowMenuState<SalahBayar> | null>(null);

  const filters: SalahBayarFilters = {
    ...(status !== ALL ? { status } : {}),
    ...(jenis !== ALL ? { jenisKesalahan: jenis } : {}),
    ...(search.trim() ? { search: search.trim() } : {}),
    ...(from ? { tanggalFrom: from } : {}),
    ...(to ? { tanggalTo: to } : {}),
    ...(beritaAcaraId ? { beritaAcaraId } : {}),
  };
  const keys = useActionKeys();
  const list = useQuery({ queryKey: ["salah-bayar", filters], queryFn: () => salahBayarService.list(filters) });
  const rows = list.data ?? [];
  const open = rows.filter((r) => r.status === "open").length;
  const sum = rows.reduce((s, r) => s + (typeof r.nominal === "number" ? r.nominal : 0), 0);
  const shown = pageOf(rows, page);
  const changed = <T,>(set: (v: T) => void) => (v: T) => {
    set(v);
    setPage(1);
  };

  const runAction = async () => {
    if (!action) return;
    setBusy(true);
    try {
      const key = keys.keyFor({ mode: action.mode, id: action.row.id, note: noteOf(action.note) });
      if (action.mode === "confirm") {
        await salahBayarService.confirm(action.row.id, noteOf(action.note), key);
        toast.success("Salah bayar dikonfirmasi → piutang dibuat ke supplier");
      } else {
        await salahBayarService.resolve(action.row.id, noteOf(action.note), key);
        toast.success("Salah bayar ditolak / diselesaikan");
      }
      keys.settle();
      void refreshAfterWrite(client, action.mode === "confirm" ? [["salah-bayar"], ["buku-kas-utang-piutang"]] : [["salah-bayar"]]);
      setAction(null);
    } catch (error) {
      keys.settle(error);
      toast.error(getErrorMessage(error, "Gagal memproses salah bayar"));
    } finally {
      setBusy(false);
    }
  };
  const runDelete = async () => {
    if (!toDelete) return;
    setBusy(true);
    try {
      await salahBayarService.remove(toDelete.id, keys.keyFor({ remove: toDelete.id }));
      keys.settle();
      toast.success("Salah Bayar dihapus");
      void refreshAfterWrite(client, [["salah-bayar"]]);
      setToDelete(null);
    } catch (error) {
      keys.settle(error);
      toast.error(getErrorMessage(error, "Gagal menghapus salah bayar"));
    } finally {
      setBusy(false);
    }
  };

  const openPage = (path: string, search: Record<string, string>, label: string, title: string) => {
    try {
      openStandaloneWindow(path, search, { label, title: `${title.trim()} - CV. ORVI VARLO`, width: 1100, height: 820 });
    } catch {
      void navigate({ to: path, search } as never);
    }
  };
  const candidates: RowAction<SalahBayar>[] = menu
    ? [
        {
          label: "Detail Reflas",
          when: (r) => !!r.reflasId,
          onSelect: (r) => openPage("/reflas/detail", { reflasId: r.reflasId ?? "" }, windowLabel("reflas-detail-", r.noReflas ?? r.id), `Detail Reflas ${r.noReflas ?? ""}`),
        },
        {
          label: `Detail BA${menu.row.baPeriodeAwal ? ` · ${baPeriod(menu.row)}` : ""}`,
          when: (r) => !!r.beritaAcaraId,
          onSelect: (r) => openPage(`/berita-acara/rekonsiliasi/${r.beritaAcaraId}`, {}, windowLabel("ba-detail-", r.beritaAcaraId ?? ""), "Detail BA"),
        },
        {
          label: menu.row.noNota ? `Detail Nota · ${menu.row.noNota}` : "Detail Nota (belum ada)",
          when: (r) => !!r.notaId,
          onSelect: (r) => openPage("/nota/detail", { notaId: r.notaId ?? "" }, windowLabel("nota-detail-", r.noNota ?? r.id), `Detail Nota ${r.noNota ?? ""}`),
        },
      ]
    : [];
  const details = menu ? candidates.filter((a) => !a.when || a.when(menu.row)) : [];

  return (
    <div className="space-y-4 p-6">
      {beritaAcaraId && (
        <div className="flex items-center justify-between rounded-md border border-blue-200 bg-blue-50 px-4 py-2 text-sm">
          <span>Difilter untuk 1 Berita Acara tertentu.</span>
          <Button size="sm" variant="outline" onClick={() => void navigate({ to: "/berita-acara/salah-bayar", search: {} as never })}>
            Tampilkan semua
          </Button>
        </div>
      )}
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="flex items-center gap-1">
          <h1 className="text-2xl font-bold tracking-tight">Salah Bayar</h1>
          <InfoPopover
            title="Tentang Salah Bayar"
            align="start"
            sections={[
              { label: "Apa ini?", body: "Selisih antara yang dibayar mill dan reflas di baliknya, mis. reflas yang dibayar tetapi tidak ada di BA, atau catatan manual. Tiap kasus bisa jadi piutang atau utang." },
              {
                label: "Aksi",
                body: "ACC → Piutang: selisih diterima dan piutang ke supplier dibuat. Tolak: kasus ditutup tetapi catatannya tetap (resolved) dengan jejak audit, piutang/utang terkait dibatalkan. Hapus: catatan dihapus tanpa jejak, untuk salah input dan duplikat.",
              },
              { label: "Tips", body: "Klik kanan baris untuk lihat detail Reflas / BA / Nota." },
            ]}
          />
        </div>
        <Button variant="outline" onClick={() => void list.refetch()}>
          <RefreshCwIcon />
          Refresh
        </Button>
      </div>
      <Card>
        <CardHeader>
          <CardTitle>Filter</CardTitle>
        </CardHeader>
        <CardContent className="grid gap-3 md:grid-cols-5">
          <div className="grid gap-1">
            <Label>Status</Label>
            <Select value={status} onValueChange={changed(setStatus)}>
              <SelectTrigger aria-label="Status">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value={ALL}>Semua</SelectItem>
                <SelectItem value="open">Open</SelectItem>
                <SelectItem value="confirmed">Dikonfirmasi</SelectItem>
                <SelectItem value="resolved">Resolved</SelectItem>
              </SelectContent>
            </Select>
          </div>
          <div className="grid gap-1">
            <Label>Jenis Kesalahan</Label>
            <Select value={jenis} onValueChange={changed(setJenis)}>
              <SelectTrigger aria-label="Jenis Kesalahan">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value={ALL}>Semua</SelectItem>
                <SelectItem value="missing">Reflas Tdk di BA</SelectItem>
                <SelectItem value="manual">Manual</SelectItem>
              </SelectContent>
            </Select>
          </div>
          <div className="grid gap-1">
            <Label htmlFor="sb-from">Tanggal Dari</Label>
            <DateField id="sb-from" value={from} onChange={(v) => changed(setFrom)(v)} />
          </div>
          <div className="grid gap-1">
            <Label htmlFor="sb-to">Tanggal Sampai</Label>
            <DateField id="sb-to" value={to} onChange={(v) => changed(setTo)(v)} />
          </div>
          <div className="grid gap-1">
            <Label htmlFor="sb-search">Cari (No Reflas / Catatan)</Label>
            <Input id="sb-search" placeholder="Cari..." value={search} onChange={(e) => changed(setSearch)(e.target.value)} />
          </div>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          {/* Counts and a sum only of a list that was read: a failed read is no "Rp 0". */}
          <CardTitle>{list.data ? `Daftar (${rows.length}) — Open: ${open} — Total Nominal: ${formatCurrency(sum)}` : "Daftar"}</CardTitle>
          <CardDescription>Klik kanan baris untuk lihat detail Reflas / BA / Nota.</CardDescription>
        </CardHeader>
        <CardContent className="space-y-3">
          <div className="overflow-x-auto">
            <Table className="text-xs">
              <TableHeader>
                <TableRow>
                  {["Tanggal", "No Reflas", "Ref BA", "PT", "Mill", "Supplier", "Jenis", "Nota", "Nominal", "Status", "Catatan", "Resolved", "Aksi"].map((h) => (
                    <TableHead key={h}>{h}</TableHead>
                  ))}
                </TableRow>
              </TableHeader>
              <TableBody>
                {list.error && !list.data ? (
                  <ReadFailedRow colSpan={13} error={list.error} onRetry={() => void list.refetch()} />
                ) : list.isLoading ? (
                  <TableRow>
                    <TableCell colSpan={13}>Loading...</TableCell>
                  </TableRow>
                ) : shown.rows.length === 0 ? (
                  <TableRow>
                    <TableCell colSpan={13} className="text-center text-muted-foreground">
                      Tidak ada data
                    </TableCell>
                  </TableRow>
                ) : (
                  shown.rows.map((r, index) => (
                    <TableRow
                      key={r.id}
                      data-testid="salah-bayar-row"
                      onContextMenu={(e) => {
                        e.preventDefault();
                        setMenu({ row: r, index, x: e.clientX, y: e.clientY });
                      }}
                    >
                      <TableCell>{formatDate(r.tanggalReflas ?? null)}</TableCell>
                      <TableCell>{dash(r.noReflas)}</TableCell>
                      <TableCell>{baPeriod(r)}</TableCell>
                      <TableCell>{dash(r.ptNama)}</TableCell>
                      <TableCell>{dash(r.millNama)}</TableCell>
                      <TableCell>{dash(r.supplierNama)}</TableCell>
                      <TableCell>{JENIS_LABELS[r.jenisKesalahan ?? ""] ?? dash(r.jenisKesalahan)}</TableCell>
                      <TableCell>{r.noNota ? <Badge variant="outline">{r.noNota}</Badge> : "-"}</TableCell>
                      <TableCell>{formatCurrency(r.nominal)}</TableCell>
                      <TableCell>
                        <StatusBadge status={r.status} />
                      </TableCell>
                      <TableCell>{dash(r.catatan)}</TableCell>
                      <TableCell>{r.resolvedAt ? `${dash(r.resolvedByNama)} (${formatDate(r.resolvedAt)})` : "-"}</TableCell>
                      <TableCell>
                        <div className="flex gap-1">
                          {canConfirm(r) && (
                            <Button size="sm" onClick={() => setAction({ row: r, mode: "confirm", note: r.catatan ?? "" })}>
                              ACC → Piutang
                            </Button>
                          )}
                          {r.status !== "resolved" && (
                            <Button size="sm" variant="outline" onClick={() => setAction({ row: r, mode: "reject", note: r.catatan ?? "" })}>
                              Tolak
                            </Button>
                          )}
                          <Button size="sm" variant="ghost" className="text-red-600" onClick={() => setToDelete(r)}>
                            Hapus
                          </Button>
                        </div>
                      </TableCell>
                    </TableRow>
                  ))
                )}
              </TableBody>
            </Table>
          </div>
          {rows.length > 20 && (
            <div className="flex items-center justify-between text-sm">
              <span>{`Menampilkan ${shown.from}–${shown.to} dari ${rows.length}`}</span>
              <div className="flex items-center gap-2">
                <Button size="sm" variant="outline" disabled={shown.page <= 1} onClick={() => setPage(shown.page - 1)}>
                  Sebelumnya
                </Button>
                <span>{`${shown.page} / ${shown.pages}`}</span>
                <Button size="sm" variant="outline" disabled={shown.page >= shown.pages} onClick={() => setPage(shown.page + 1)}>
                  Selanjutnya
                </Button>
              </div>
            </div>
          )}
        </CardContent>
      </Card>
      {menu && details.length > 0 && <RowMenu state={menu} actions={details} onClose={() => setMenu(null)} />}
      {action && (
        <Dialog open onOpenChange={(o) => !o && setAction(null)}>
          <DialogContent>
            <DialogHeader>
              <DialogTitle>{action.mode === "confirm" ? "Konfirmasi Salah Bayar (ACC)" : "Tolak / Selesaikan Salah Bayar"}</DialogTitle>
              <DialogDescription>
                {`${dash(action.row.noReflas)} — ${formatCurrency(action.row.nominal)} — ${JENIS_LABELS[action.row.jenisKesalahan ?? ""] ?? dash(action.row.jenisKesalahan)}`}
              </DialogDescription>
            </DialogHeader>
            {action.mode === "confirm" && (
              <p className="text-sm text-amber-700">
                Reflas ini dikonfirmasi sebagai salah bayar → piutang ke <b>{action.row.supplierNama || "supplier"}</b> akan dibuat otomatis sebesar{" "}
                {formatCurrency(action.row.nominal)}.
              </p>
            )}
            <div className="grid gap-1">
              <Label htmlFor="sb-note">Catatan</Label>
              <Textarea
                id="sb-note"
                rows={4}
                value={action.note}
                placeholder={action.mode === "confirm" ? "Catatan konfirmasi (opsional)..." : "Alasan ditolak / cara penyelesaian..."}
                onChange={(e) => setAction({ ...action, note: e.target.value })}
              />
            </div>
            <DialogFooter>
              <Button variant="outline" onClick={() => setAction(null)}>
                Batal
              </Button>
              <Button onClick={() => void runAction()} disabled={busy}>
                {action.mode === "confirm" ? (busy ? "Memproses..." : "ACC → Buat Piutang") : busy ? "Menyimpan..." : "Tolak / Selesaikan"}
              </Button>
            </DialogFooter>
          </DialogContent>
        </Dialog>
      )}
      <AlertDialog open={toDelete !== null} onOpenChange={(o) => !o && setToDelete(null)}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>Hapus catatan salah bayar ini?</AlertDialogTitle>
            <AlertDialogDescription>{`${dash(toDelete?.noReflas)} — ${formatCurrency(toDelete?.nominal)}`}</AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel disabled={busy}>Batal</AlertDialogCancel>
            <Button variant="destructive" disabled={busy} onClick={() => void runDelete()}>
              Hapus
            </Button>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </div>
  );
}
