import { useQuery } from "@tanstack/react-query";
import { PencilIcon, PlusIcon, SearchIcon, Trash2Icon } from "lucide-react";
import { useState } from "react";
import { ConfirmDeleteDialog } from "@/components/list/confirm-dialog";
import { ReadFailed, UnreadFigure } from "@/components/list/read-failed";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent } from "@/components/ui/card";
import { InfoPopover } from "@/components/ui/composites";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Skeleton } from "@/components/ui/small";
import { Textarea } from "@/components/ui/textarea";
import { DateField } from "@/components/ui/date-field";
import { formatCalendarDay } from "@/lib/calendar-day";
import { formatCurrency } from "@/lib/format";
import { usePermission } from "@/lib/permissions";
import { RIGHTS } from "@/lib/rights";
import { toast } from "@/lib/toast";
import { asetListQuery, useCreateAset, useRemoveAset, useUpdateAset, type AsetNonKas } from "../api/aset-non-kas-service";
import { activeTotal, ASET_STATUSES, asetPayload, formOf, statusOf, type AsetForm } from "../lib/aset";

const HELP = [
  { label: "Apa ini?", body: "Daftar aset usaha selain kas dan bank: kendaraan, peralatan, inventaris." },
  {
    label: "Cara hitung di Neraca",
    body: "Total aset = kas + bank + jumlah aset non-kas berstatus aktif + piutang. Aset yang dijual, rusak atau dihapus tidak dihitung.",
  },
  { label: "Tips", body: "Catat nilai perolehan, bukan nilai pasar. Ubah status daripada menghapus, supaya jejak audit tetap ada." },
];

function StatusBadge({ status }: { status: string }) {
  const s = statusOf(status);
  return (
    <Badge variant="outline" className={s?.className}>
      {s?.label ?? status}
    </Badge>
  );
}

function AsetDialog({ editing, onClose }: { editing: AsetNonKas | null; onClose: () => void }) {
  const [form, setForm] = useState<AsetForm>(() => formOf(editing));
  const create = useCreateAset(onClose);
  const update = useUpdateAset(onClose);
  const pending = create.isPending || update.isPending;
  const set = (patch: Partial<AsetForm>) =>
    setForm((f) => ({
      ...f,
      ...patch,
      touched: { tanggalPerolehan: f.touched.tanggalPerolehan || "tanggalPerolehan" in patch, keterangan: f.touched.keterangan || "keterangan" in patch },
    }));
  const submit = () => {
    const p = asetPayload(form);
    if (!p.ok) {
      toast.error(p.error);
      return;
    }
    if (editing) update.mutate({ id: editing.id, aset: p.aset });
    else create.mutate(p.aset);
  };
  return (
    <Dialog open onOpenChange={(o) => !o && !pending && onClose()}>
      <DialogContent data-testid="aset-dialog">
        <DialogHeader>
          <DialogTitle>{editing ? "Edit Aset" : "Tambah Aset"}</DialogTitle>
          <DialogDescription>Catat aset non-kas (kendaraan, peralatan, inventaris) untuk neraca.</DialogDescription>
        </DialogHeader>
        <div className="space-y-3">
          <div className="space-y-1">
            <Label htmlFor="aset-nama">Nama aset</Label>
            <Input
              id="aset-nama"
              maxLength={200}
              placeholder="Mis. Mobil Hilux 2022, Komputer Toko, Mesin Pres"
              value={form.nama}
              onChange={(e) => set({ nama: e.target.value })}
            />
          </div>
          <div className="space-y-1">
            <Label htmlFor="aset-nominal">Nilai perolehan (Rp)</Label>
            <Input id="aset-nominal" type="number" placeholder="0" value={form.nominal} onChange={(e) => set({ nominal: e.target.value })} />
          </div>
          <div className="grid grid-cols-2 gap-3">
            <div className="space-y-1">
              <Label htmlFor="aset-tanggal">Tanggal perolehan</Label>
              <DateField id="aset-tanggal" value={form.tanggalPerolehan} onChange={(v) => set({ tanggalPerolehan: v })} />
            </div>
            <div className="space-y-1">
              <Label htmlFor="aset-status">Status</Label>
              <Select value={form.status} onValueChange={(v) => set({ status: v })}>
                <SelectTrigger id="aset-status" className="w-full">
                  <SelectValue />
                </SelectTrigger>
                <SelectContent>
                  {ASET_STATUSES.map((s) => (
                    <SelectItem key={s.value} value={s.value}>
                      {s.label}
                    </SelectItem>
                  ))}
                </SelectContent>
              </Select>
            </div>
          </div>
          <div className="space-y-1">
            <Label htmlFor="aset-keterangan">Keterangan (opsional)</Label>
            <Textarea
              id="aset-keterangan"
              rows={2}
              maxLength={2000}
              placeholder="No. polisi, lokasi, kondisi, dll"
              value={form.keterangan}
              onChange={(e) => set({ keterangan: e.target.value })}
            />
          </div>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose} disabled={pending}>
            Batal
          </Button>
          <Button onClick={submit} disabled={pending}>
            {pending ? "Menyimpan…" : editing ? "Simpan" : "Tambah"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

export function AsetNonKasPage() {
  const canWrite = usePermission(RIGHTS.bukuKas.modalWrite);
  const [search, setSearch] = useState("");
  const [status, setStatus] = useState("all");
  const [dialog, setDialog] = useState<{ editing: AsetNonKas | null } | null>(null);
  const [toDelete, setToDelete] = useState<AsetNonKas | null>(null);
  const list = useQuery(asetListQuery(search, status));
  const rows = list.data ?? [];
  const aktif = activeTotal(rows);
  const remove = useRemoveAset(() => setToDelete(null));
  const add = () => setDialog({ editing: null });

  return (
    <div className="space-y-4 p-6">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <div className="flex items-center gap-1">
            <h1 className="text-2xl font-bold tracking-tight">Aset Non-Kas</h1>
            <InfoPopover title="Tentang Aset Non-Kas" sections={HELP} align="start" />
          </div>
          <p className="text-sm text-muted-foreground">Kendaraan, peralatan, inventaris yang masuk neraca selain kas &amp; bank.</p>
        </div>
        {canWrite && (
          <Button onClick={add}>
            <PlusIcon />
            Tambah Aset
          </Button>
        )}
      </div>

      <Card className="gap-1 py-4" data-testid="aset-total">
        <CardContent className="px-4">
          <div className="text-sm text-muted-foreground">Total aset aktif</div>
          {list.error && !list.data ? (
            <UnreadFigure error={list.error} className="block text-2xl font-bold" />
          ) : (
            <>
              <div className="text-2xl font-bold tabular-nums">{formatCurrency(aktif.total)}</div>
              <div className="text-xs text-muted-foreground">{aktif.count} item</div>
            </>
          )}
        </CardContent>
      </Card>

      <Card className="py-3">
        <CardContent className="flex flex-wrap items-center gap-2 px-4">
          <div className="relative w-full max-w-sm">
            <SearchIcon className="absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
            <Input className="pl-8" placeholder="Cari nama atau keterangan..." maxLength={200} value={search} onChange={(e) => setSearch(e.target.value)} />
          </div>
          <Select value={status} onValueChange={setStatus}>
            <SelectTrigger className="w-44" aria-label="Filter status">
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              <SelectItem value="all">Semua status</SelectItem>
              {ASET_STATUSES.map((s) => (
                <SelectItem key={s.value} value={s.value}>
                  {s.label}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </CardContent>
      </Card>

      {list.error && !list.data ? (
        <Card className="border-dashed py-6">
          <ReadFailed error={list.error} onRetry={() => void list.refetch()} />
        </Card>
      ) : list.isLoading ? (
        <div className="grid gap-3 md:grid-cols-3">
          {[0, 1, 2].map((i) => (
            <Skeleton key={i} className="h-36 w-full" />
          ))}
        </div>
      ) : rows.length === 0 ? (
        <Card className="border-dashed py-10" data-testid="aset-empty">
          <CardContent className="space-y-2 text-center">
            <div className="font-medium">Belum ada aset non-kas</div>
            <p className="text-sm text-muted-foreground">Tambahkan kendaraan, peralatan, atau inventaris untuk masuk neraca.</p>
            {canWrite && (
              <Button variant="outline" onClick={add}>
                <PlusIcon />
                Tambah Aset Pertama
              </Button>
            )}
          </CardContent>
        </Card>
      ) : (
        <div className="grid gap-3 md:grid-cols-2 xl:grid-cols-3" data-testid="aset-list">
          {rows.map((a) => (
            <Card key={a.id} className="gap-2 py-4" data-testid="aset-card">
              <CardContent className="space-y-2 px-4">
                <div className="flex items-start justify-between gap-2">
                  <div>
                    <div className="font-semibold">{a.nama}</div>
                    {a.tanggalPerolehan && <div className="text-xs text-muted-foreground">Diperoleh {formatCalendarDay(a.tanggalPerolehan, "d MMM yyyy")}</div>}
                  </div>
                  <StatusBadge status={a.status} />
                </div>
                <div className="text-lg font-bold tabular-nums">{formatCurrency(a.nominal)}</div>
                {a.keterangan && <p className="line-clamp-2 text-sm text-muted-foreground">{a.keterangan}</p>}
                {canWrite && (
                  <div className="flex gap-2 pt-1">
                    <Button variant="outline" size="sm" onClick={() => setDialog({ editing: a })}>
                      <PencilIcon />
                      Edit
                    </Button>
                    <Button variant="outline" size="sm" className="text-destructive" onClick={() => setToDelete(a)}>
                      <Trash2Icon />
                      Hapus
                    </Button>
                  </div>
                )}
              </CardContent>
            </Card>
          ))}
        </div>
      )}

      {dialog && <AsetDialog editing={dialog.editing} onClose={() => setDialog(null)} />}
      <ConfirmDeleteDialog
        open={toDelete !== null}
        title="Hapus aset?"
        pendingLabel="Menghapus…"
        isPending={remove.isPending}
        onCancel={() => setToDelete(null)}
        onConfirm={() => toDelete && remove.mutate(toDelete)}
        description={
          <>
            Aset <b>{toDelete?.nama}</b> ({formatCurrency(toDelete?.nominal ?? 0)}) akan dihapus dari neraca. Tindakan ini soft-delete (data tetap tersimpan
            untuk audit).
          </>
        }
      />
    </div>
  );
}
