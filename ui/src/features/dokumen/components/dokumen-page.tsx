import { useQuery } from "@tanstack/react-query";
import { format } from "date-fns";
import { FileIcon, FileImageIcon, FileSpreadsheetIcon, FileTextIcon, PencilIcon, SearchIcon, Trash2Icon, UploadIcon } from "lucide-react";
import { useRef, useState } from "react";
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
import { openImageWindow } from "@/components/zoomable-image";
import { getErrorMessage } from "@/lib/errors";
import { saveBytesAs } from "@/lib/export";
import { formatDate } from "@/lib/format";
import { usePermission } from "@/lib/permissions";
import { RIGHTS } from "@/lib/rights";
import { fetchServerFile } from "@/lib/server-files";
import { toast } from "@/lib/toast";
import { uploadImageFile } from "@/entities/upload/api";
import { cn } from "@/lib/utils";
import { opener } from "@/shell";
import { useAuthStore } from "@/stores/auth-store";
import { type Dokumen, dokumenListQuery, dokumenService, useDokumenWrite } from "../api/dokumen-service";
import {
  baseName,
  DOKUMEN_ACCEPT,
  fileTypeOf,
  formatUkuranFile,
  iconKind,
  IMAGE_TYPES,
  KATEGORI_DOKUMEN,
  kategoriDokumenLabel,
  MAX_DOKUMEN_BYTES,
  parseTags,
} from "../lib/dokumen";

const HELP = [
  { label: "Apa ini?", body: "Repository arsip dokumen perusahaan. Bisa dicari per kategori, nama, atau tag." },
  {
    label: "4 Kategori",
    body: (
      <ul className="list-disc space-y-0.5 pl-4">
        <li>
          <b>Legal</b>: akta, izin usaha, NIB, dll.
        </li>
        <li>
          <b>Kontrak</b>: kontrak supplier/mill, perjanjian.
        </li>
        <li>
          <b>Keuangan</b>: laporan bank, statement, audit.
        </li>
        <li>
          <b>Operasional</b>: SOP, dokumen kerja lain.
        </li>
      </ul>
    ),
  },
  {
    label: "Tips",
    body: (
      <>
        Pakai <b>tags</b> bebas (mis. “mill-PT-X”, “2026”) untuk pencarian lintas-kategori. Dokumen recent juga muncul di Ringkasan Buku Kas.
      </>
    ),
  },
];

const ICONS = { spreadsheet: FileSpreadsheetIcon, image: FileImageIcon, document: FileTextIcon, file: FileIcon };

function DokumenIcon({ fileType, className }: { fileType?: string | null; className?: string }) {
  const Icon = ICONS[iconKind(fileType)];
  return <Icon className={cn("size-8 shrink-0 text-muted-foreground", className)} />;
}

function KategoriSelect({ value, onChange, id }: { value: string; onChange: (v: string) => void; id: string }) {
  return (
    <Select value={value} onValueChange={onChange}>
      <SelectTrigger id={id} className="w-full">
        <SelectValue />
      </SelectTrigger>
      <SelectContent>
        {KATEGORI_DOKUMEN.map((k) => (
          <SelectItem key={k.id} value={k.id}>
            {k.label}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}

/** "Buka": a picture in the application's viewer; any other file saved where the user says and shown there. */
async function bukaDokumen(d: Dokumen): Promise<void> {
  if (!useAuthStore.getState().token) {
    toast.error("Sesi habis, silakan login ulang");
    return;
  }
  const type = (d.fileType ?? fileTypeOf(d.filePath)).toLowerCase();
  if (IMAGE_TYPES.includes(type)) {
    openImageWindow(d.filePath, d.nama);
    return;
  }
  const bytes = await fetchServerFile(d.filePath);
  const ext = type || "bin";
  const path = await saveBytesAs(bytes, d.nama.endsWith(`.${ext}`) ? d.nama : `${d.nama}.${ext}`, { name: ext.toUpperCase(), extensions: [ext] });
  if (!path) return;
  toast.success("Dokumen disimpan");
  await opener.revealItemInDir(path).catch(() => {});
}

function DokumenCard({ d, canWrite, onEdit, onDelete }: { d: Dokumen; canWrite: boolean; onEdit: () => void; onDelete: () => void }) {
  const [opening, setOpening] = useState(false);
  const open = async () => {
    setOpening(true);
    try {
      await bukaDokumen(d);
    } catch (e) {
      toast.error(getErrorMessage(e, "Gagal membuka dokumen"));
    } finally {
      setOpening(false);
    }
  };
  const tags = d.tags ?? [];
  return (
    <Card className="gap-2 py-4" data-testid="dokumen-card">
      <CardContent className="space-y-2 px-4">
        <div className="flex items-start gap-3">
          <DokumenIcon fileType={d.fileType} />
          <div className="min-w-0 flex-1 space-y-1">
            <div className="line-clamp-2 font-medium">{d.nama}</div>
            <div className="flex flex-wrap items-center gap-1 text-xs text-muted-foreground">
              <Badge variant="secondary">{kategoriDokumenLabel(d.kategori)}</Badge>
              <span>
                {(d.fileType ?? "").toUpperCase()}
                {d.fileSize ? ` · ${formatUkuranFile(d.fileSize)}` : ""}
              </span>
            </div>
          </div>
        </div>
        {tags.length > 0 && (
          <div className="flex flex-wrap gap-1">
            {tags.slice(0, 4).map((t) => (
              <Badge key={t} variant="outline" className="text-xs">
                {t}
              </Badge>
            ))}
            {tags.length > 4 && <span className="text-xs text-muted-foreground">+{tags.length - 4}</span>}
          </div>
        )}
        {d.keterangan && <p className="line-clamp-2 text-xs italic text-muted-foreground">{d.keterangan}</p>}
        <div className="text-xs text-muted-foreground">
          {d.uploadedByNama || "—"} · {d.createdAt ? formatDate(d.createdAt, "d MMM yyyy") : "-"}
        </div>
        <div className="flex gap-2">
          <Button size="sm" variant="outline" onClick={() => void open()} disabled={opening}>
            {opening ? "Membuka..." : "Buka"}
          </Button>
          {canWrite && (
            <>
              <Button size="icon" variant="ghost" aria-label="Edit dokumen" onClick={onEdit}>
                <PencilIcon />
              </Button>
              <Button size="icon" variant="ghost" aria-label="Hapus dokumen" onClick={onDelete}>
                <Trash2Icon />
              </Button>
            </>
          )}
        </div>
      </CardContent>
    </Card>
  );
}

function UploadDokumenDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const [file, setFile] = useState<File | null>(null);
  const [nama, setNama] = useState("");
  const [kategori, setKategori] = useState("legal");
  const [tags, setTags] = useState("");
  const [keterangan, setKeterangan] = useState("");
  const picker = useRef<HTMLInputElement>(null);
  const reset = () => {
    setFile(null);
    setNama("");
    setKategori("legal");
    setTags("");
    setKeterangan("");
  };
  const close = () => {
    reset();
    onClose();
  };
  const write = useDokumenWrite(
    async (_what: unknown, key: string) => {
      if (!file) throw new Error("Pilih file dulu");
      if (!useAuthStore.getState().token) throw new Error("Sesi habis, silakan login ulang");
      const up = await uploadImageFile(file, "dokumen", format(new Date(), "yyyy-MM-dd"));
      return dokumenService.create({
        nama: nama.trim() || file.name,
        kategori,
        filePath: up.url,
        fileType: fileTypeOf(file.name),
        fileSize: file.size,
        tags: parseTags(tags),
        keterangan: keterangan.trim() || null,
      }, key);
    },
    "Dokumen terupload",
    close,
  );
  const pick = (f: File | undefined) => {
    if (!f) return;
    if (f.size > MAX_DOKUMEN_BYTES) {
      toast.error("Ukuran file maksimal 5MB");
      if (picker.current) picker.current.value = "";
      return;
    }
    setFile(f);
    if (nama.trim() === "") setNama(baseName(f.name));
  };
  return (
    <Dialog open={open} onOpenChange={(o) => !o && !write.isPending && close()}>
      <DialogContent data-testid="upload-dokumen">
        <DialogHeader>
          <DialogTitle>Upload Dokumen</DialogTitle>
          <DialogDescription>PDF, Word, Excel, PowerPoint, CSV, TXT, atau gambar. Maksimal 5MB.</DialogDescription>
        </DialogHeader>
        <div className="space-y-3">
          <div className="space-y-1">
            <Label>File</Label>
            <input ref={picker} type="file" className="hidden" accept={DOKUMEN_ACCEPT} data-testid="dokumen-picker" onChange={(e) => pick(e.target.files?.[0])} />
            {file ? (
              <div className="flex items-center gap-2 rounded-md border p-2 text-sm">
                <DokumenIcon fileType={fileTypeOf(file.name)} className="size-6" />
                <span className="min-w-0 flex-1 truncate">{file.name}</span>
                <span className="text-xs text-muted-foreground">{formatUkuranFile(file.size)}</span>
                <Button size="sm" variant="outline" onClick={() => picker.current?.click()}>
                  Ganti
                </Button>
              </div>
            ) : (
              <Button variant="outline" className="w-full border-dashed" onClick={() => picker.current?.click()}>
                Klik untuk pilih file
              </Button>
            )}
          </div>
          <div className="space-y-1">
            <Label htmlFor="dok-nama">Nama dokumen</Label>
            <Input id="dok-nama" maxLength={200} placeholder="cth: Akta Perusahaan" value={nama} onChange={(e) => setNama(e.target.value)} />
          </div>
          <div className="space-y-1">
            <Label htmlFor="dok-kategori">Kategori</Label>
            <KategoriSelect id="dok-kategori" value={kategori} onChange={setKategori} />
          </div>
          <div className="space-y-1">
            <Label htmlFor="dok-tags">Tags (pisah dengan koma)</Label>
            <Input id="dok-tags" maxLength={500} placeholder="cth: 2026, pajak, penting" value={tags} onChange={(e) => setTags(e.target.value)} />
          </div>
          <div className="space-y-1">
            <Label htmlFor="dok-ket">Keterangan (opsional)</Label>
            <Textarea id="dok-ket" rows={2} maxLength={2000} placeholder="Catatan tambahan..." value={keterangan} onChange={(e) => setKeterangan(e.target.value)} />
          </div>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={close} disabled={write.isPending}>
            Batal
          </Button>
          <Button onClick={() => write.mutate({ file, nama, kategori, tags, keterangan })} disabled={!file || write.isPending}>
            {write.isPending ? "Mengupload..." : "Upload"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function EditDokumenDialog({ dokumen, onClose }: { dokumen: Dokumen; onClose: () => void }) {
  const [nama, setNama] = useState(dokumen.nama);
  const [kategori, setKategori] = useState(dokumen.kategori);
  const [tags, setTags] = useState((dokumen.tags ?? []).join(", "));
  const [keterangan, setKeterangan] = useState(dokumen.keterangan ?? "");
  const write = useDokumenWrite(
    (_what: unknown, key: string) =>
      dokumenService.update(dokumen.id, {
        nama: nama.trim() || dokumen.nama,
        kategori,
        tags: parseTags(tags),
        keterangan: keterangan.trim() || null,
      }, key),
    "Dokumen diperbarui",
    onClose,
  );
  return (
    <Dialog open onOpenChange={(o) => !o && !write.isPending && onClose()}>
      <DialogContent data-testid="edit-dokumen">
        <DialogHeader>
          <DialogTitle>Edit Dokumen</DialogTitle>
          <DialogDescription>Ubah metadata. File tidak bisa diganti di sini.</DialogDescription>
        </DialogHeader>
        <div className="space-y-3">
          <div className="space-y-1">
            <Label htmlFor="edit-nama">Nama dokumen</Label>
            <Input id="edit-nama" maxLength={200} value={nama} onChange={(e) => setNama(e.target.value)} />
          </div>
          <div className="space-y-1">
            <Label htmlFor="edit-kategori">Kategori</Label>
            <KategoriSelect id="edit-kategori" value={kategori} onChange={setKategori} />
          </div>
          <div className="space-y-1">
            <Label htmlFor="edit-tags">Tags (pisah dengan koma)</Label>
            <Input id="edit-tags" maxLength={500} value={tags} onChange={(e) => setTags(e.target.value)} />
          </div>
          <div className="space-y-1">
            <Label htmlFor="edit-ket">Keterangan (opsional)</Label>
            <Textarea id="edit-ket" rows={2} maxLength={2000} value={keterangan} onChange={(e) => setKeterangan(e.target.value)} />
          </div>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose} disabled={write.isPending}>
            Batal
          </Button>
          <Button onClick={() => write.mutate({ nama, kategori, tags, keterangan })} disabled={write.isPending}>
            {write.isPending ? "Menyimpan..." : "Simpan Perubahan"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function HapusDokumenDialog({ dokumen, onClose }: { dokumen: Dokumen; onClose: () => void }) {
  const write = useDokumenWrite((_id: string, key: string) => dokumenService.remove(dokumen.id, key), "Dokumen dihapus", onClose);
  return (
    <AlertDialog open onOpenChange={(o) => !o && !write.isPending && onClose()}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>Hapus dokumen?</AlertDialogTitle>
          <AlertDialogDescription>
            Dokumen <span className="font-medium">{dokumen.nama}</span> akan dihapus permanen. Tindakan ini tidak bisa dibatalkan.
          </AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel disabled={write.isPending}>Batal</AlertDialogCancel>
          <AlertDialogAction
            disabled={write.isPending}
            onClick={(e) => {
              e.preventDefault();
              write.mutate(dokumen.id);
            }}
          >
            {write.isPending ? "Menghapus..." : "Ya, hapus"}
          </AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}

export function DokumenPentingPage() {
  const canWrite = usePermission(RIGHTS.bukuKas.dokumenWrite);
  const [kategori, setKategori] = useState("all");
  const [search, setSearch] = useState("");
  const [uploading, setUploading] = useState(false);
  const [editing, setEditing] = useState<Dokumen | null>(null);
  const [deleting, setDeleting] = useState<Dokumen | null>(null);
  const params = { ...(kategori === "all" ? {} : { kategori }), ...(search.trim() ? { search: search.trim() } : {}), limit: 100 };
  const list = useQuery(dokumenListQuery(params));
  const docs = list.data?.data ?? [];
  return (
    <div className="space-y-4 p-6">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <div className="flex items-center gap-1">
            <h1 className="text-2xl font-bold tracking-tight">Dokumen Penting</h1>
            <InfoPopover title="Tentang Dokumen Penting" sections={HELP} align="start" />
          </div>
          <p className="text-sm text-muted-foreground">Arsip dokumen legal, kontrak, keuangan, dan operasional</p>
        </div>
        {canWrite && (
          <Button onClick={() => setUploading(true)}>
            <UploadIcon />
            Upload Dokumen
          </Button>
        )}
      </div>
      <div className="flex flex-wrap items-center gap-2">
        {[{ id: "all", label: "Semua" }, ...KATEGORI_DOKUMEN].map((k) => (
          <Button key={k.id} size="sm" className="rounded-full" variant={kategori === k.id ? "default" : "outline"} onClick={() => setKategori(k.id)}>
            {k.label}
          </Button>
        ))}
        <div className="relative ml-auto w-full max-w-xs">
          <SearchIcon className="absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
          <Input className="pl-8" placeholder="Cari nama / tag..." maxLength={200} value={search} onChange={(e) => setSearch(e.target.value)} />
        </div>
      </div>
      {list.isLoading ? (
        <div className="grid gap-3 md:grid-cols-2 lg:grid-cols-4">
          {[0, 1, 2, 3].map((i) => (
            <Skeleton key={i} className="h-40 w-full" />
          ))}
        </div>
      ) : docs.length === 0 ? (
        <Card className="border-dashed py-10" data-testid="dokumen-empty">
          <CardContent className="space-y-2 text-center">
            <div className="font-medium">Belum ada dokumen</div>
            <p className="text-sm text-muted-foreground">Upload dokumen penting agar tersimpan rapi dan mudah dicari.</p>
            {canWrite && (
              <Button onClick={() => setUploading(true)}>
                Upload Dokumen Pertama
              </Button>
            )}
          </CardContent>
        </Card>
      ) : (
        <div className="grid gap-3 md:grid-cols-2 lg:grid-cols-4">
          {docs.map((d) => (
            <DokumenCard key={d.id} d={d} canWrite={canWrite} onEdit={() => setEditing(d)} onDelete={() => setDeleting(d)} />
          ))}
        </div>
      )}
      <UploadDokumenDialog open={uploading} onClose={() => setUploading(false)} />
      {editing && <EditDokumenDialog dokumen={editing} onClose={() => setEditing(null)} />}
      {deleting && <HapusDokumenDialog dokumen={deleting} onClose={() => setDeleting(null)} />}
    </div>
  );
}
