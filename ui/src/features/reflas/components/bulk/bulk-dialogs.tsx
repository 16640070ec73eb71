import { useQuery } from "@tanstack/react-query";
import { ClipboardPasteIcon, ImageIcon, PlusIcon, Trash2Icon } from "lucide-react";
import { useRef, useState } from "react";
import type * as React from "react";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { formatCurrency } from "@/lib/format";
import { pasteImageFromClipboard } from "@/lib/paste-image";
import { toast } from "@/lib/toast";
import type { NotaPotongan } from "../../api/bulk-calls";

export interface RowPhoto {
  file: File;
  url: string;
}

/** The photo of one row: chosen from a file, pasted, or removed. */
export function BulkPhotoDialog({
  open,
  rowNumber,
  photo,
  onPhoto,
  onClose,
}: {
  open: boolean;
  rowNumber: number;
  photo: RowPhoto | undefined;
  onPhoto: (file: File | null) => void;
  onClose: () => void;
}) {
  const input = useRef<HTMLInputElement>(null);
  const [hint, setHint] = useState(false);
  const paste = async () => {
    const r = await pasteImageFromClipboard();
    if (r.kind === "image") {
      onPhoto(r.file);
      setHint(false);
      toast.success("Foto berhasil dipaste");
    } else {
      setHint(true);
      toast.error("Tidak ada gambar di clipboard");
    }
  };
  return (
    <Dialog open={open} onOpenChange={(o) => !o && onClose()}>
      <DialogContent
        className="sm:max-w-lg"
        data-testid="bulk-photo-dialog"
        onPaste={(e: React.ClipboardEvent) => {
          const file = [...e.clipboardData.files].find((f) => f.type.startsWith("image/"));
          if (!file) return;
          e.preventDefault();
          onPhoto(file);
          setHint(false);
          toast.success("Foto berhasil dipaste");
        }}
      >
        <DialogHeader>
          <DialogTitle>Foto Reflas</DialogTitle>
          <DialogDescription>Baris {rowNumber}</DialogDescription>
        </DialogHeader>
        <input ref={input} type="file" accept="image/*" className="hidden" data-testid="bulk-photo-input" onChange={(e) => onPhoto(e.target.files?.[0] ?? null)} />
        <div className="flex h-56 items-center justify-center overflow-hidden rounded-md border bg-muted/30">
          {photo ? <img src={photo.url} alt={`Foto baris ${rowNumber}`} className="max-h-full max-w-full object-contain" /> : <ImageIcon className="size-10 text-muted-foreground" />}
        </div>
        {hint && <p className="text-sm text-muted-foreground">Tekan Ctrl+V untuk paste gambar</p>}
        <div className="flex flex-wrap gap-2">
          <Button type="button" variant="outline" onClick={() => input.current?.click()}>
            <ImageIcon /> Pilih Foto dari File
          </Button>
          <Button type="button" variant="outline" onClick={() => void paste()}>
            <ClipboardPasteIcon /> Paste Foto dari Clipboard
          </Button>
          {photo && (
            <Button type="button" variant="ghost" onClick={() => onPhoto(null)}>
              <Trash2Icon /> Hapus Foto
            </Button>
          )}
        </div>
      </DialogContent>
    </Dialog>
  );
}

/** A debt or receivable of the supplier that a deduction may close. */
export interface SupplierDebt {
  id: string;
  jenis: string;
  nominalSisa: number;
  keterangan?: string | null;
  sumber?: string | null;
}

/** The deduction form the nota screen uses, handed in by the route. */
export type PotonganDialogComponent = React.ComponentType<{
  open: boolean;
  onOpenChange: (open: boolean) => void;
  initial: NotaPotongan;
  debts: readonly SupplierDebt[];
  onSubmit: (value: NotaPotongan) => void;
}>;

export interface BulkNotaSources {
  activeDebts: (supplierId: string) => Promise<SupplierDebt[]>;
  PotonganDialog: PotonganDialogComponent;
}

const EMPTY_POTONGAN: NotaPotongan = { jenisPotongan: "", keterangan: "", nominal: 0, kreditId: null, utangPiutangId: null };

/** "Tambah potongan untuk nota?": the deductions the nota gets, then the save. */
export function BulkNotaDialog({
  open,
  supplierId,
  potongan,
  onPotongan,
  onConfirm,
  onClose,
  sources,
}: {
  open: boolean;
  supplierId: string;
  potongan: NotaPotongan[];
  onPotongan: (p: NotaPotongan[]) => void;
  onConfirm: () => void;
  onClose: () => void;
  sources: BulkNotaSources;
}) {
  const [adding, setAdding] = useState(false);
  const debts = useQuery({
    queryKey: ["utang-piutang", "aktif", "supplier", supplierId],
    queryFn: () => sources.activeDebts(supplierId),
    enabled: open && supplierId !== "",
    staleTime: 60_000,
  });
  const { PotonganDialog } = sources;
  return (
    <>
      <Dialog open={open} onOpenChange={(o) => !o && onClose()}>
        <DialogContent className="sm:max-w-lg" data-testid="bulk-nota-dialog">
          <DialogHeader>
            <DialogTitle>Tambah potongan untuk nota?</DialogTitle>
            <DialogDescription>
              Reflas akan disimpan & langsung dibuat nota. Kamu bisa menambahkan potongan (mis. menutup utang/piutang relasi) atau langsung simpan tanpa potongan.
            </DialogDescription>
          </DialogHeader>
          {potongan.length > 0 && (
            <ul className="space-y-1 text-sm">
              {potongan.map((p, i) => (
                <li key={i} className="flex items-center justify-between gap-2 rounded-md border px-2 py-1">
                  <span>
                    {p.jenisPotongan} · {formatCurrency(p.nominal)}
                    {p.utangPiutangId && <span className="text-muted-foreground"> · tutup utang/piutang</span>}
                  </span>
                  <Button type="button" variant="ghost" size="icon" aria-label="Hapus potongan" onClick={() => onPotongan(potongan.filter((_, j) => j !== i))}>
                    <Trash2Icon />
                  </Button>
                </li>
              ))}
            </ul>
          )}
          <Button type="button" variant="outline" onClick={() => setAdding(true)}>
            <PlusIcon /> Tambah Potongan
          </Button>
          <DialogFooter>
            <Button type="button" variant="outline" onClick={onClose}>
              Batal
            </Button>
            <Button type="button" onClick={onConfirm}>
              Simpan Nota{potongan.length > 0 ? ` (+${potongan.length} potongan)` : " tanpa potongan"}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
      <PotonganDialog
        open={adding}
        onOpenChange={setAdding}
        initial={EMPTY_POTONGAN}
        debts={debts.data ?? []}
        onSubmit={(p) => {
          onPotongan([...potongan, p]);
          setAdding(false);
        }}
      />
    </>
  );
}
