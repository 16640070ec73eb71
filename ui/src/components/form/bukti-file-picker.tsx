import { ClipboardPasteIcon, FileTextIcon, UploadIcon, XIcon } from "lucide-react";
import { useRef, useState } from "react";
import { PhotoViewer } from "@/components/photo-viewer";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogTitle } from "@/components/ui/dialog";
import { pasteImageFromClipboard } from "@/lib/paste-image";
import { toast } from "@/lib/toast";

export const DEFAULT_BUKTI_ACCEPT = "image/jpeg,image/png,image/jpg,application/pdf";

/**
 * One proof file: chosen or pasted from the clipboard, shown, enlarged, removed. It checks
 * neither size nor type: the screen that takes the file does.
 */
export function BuktiFilePicker({
  file,
  preview,
  onFileSelected,
  onRemove,
  accept = DEFAULT_BUKTI_ACCEPT,
  disabled,
  id,
}: {
  file: File | null;
  preview: string | null;
  onFileSelected: (file: File) => void;
  onRemove: () => void;
  accept?: string;
  disabled?: boolean;
  id?: string;
}) {
  const input = useRef<HTMLInputElement>(null);
  const [zoomed, setZoomed] = useState(false);

  const paste = async () => {
    const r = await pasteImageFromClipboard();
    if (r.kind === "image") {
      onFileSelected(r.file);
      toast.success("Foto berhasil dipaste");
    } else if (r.kind === "too-large") toast.error("Ukuran file maksimal 5MB");
    else if (r.kind === "not-image") toast.error("Format file harus JPG, PNG, atau PDF");
    else toast.error("Tidak ada gambar di clipboard. Salin gambar dulu lalu coba lagi.");
  };

  if (!file) {
    return (
      <div className="flex flex-wrap gap-2">
        <input
          ref={input}
          id={id}
          type="file"
          accept={accept}
          disabled={disabled}
          className="hidden"
          data-testid="bukti-input"
          onChange={(e) => {
            const f = e.target.files?.[0];
            e.target.value = "";
            if (f) onFileSelected(f);
          }}
        />
        <Button type="button" variant="outline" disabled={disabled} onClick={() => input.current?.click()}>
          <UploadIcon />
          Pilih File
        </Button>
        <Button type="button" variant="outline" disabled={disabled} title="Paste foto dari clipboard" onClick={() => void paste()}>
          <ClipboardPasteIcon />
          Paste
        </Button>
      </div>
    );
  }

  return (
    <div className="space-y-2 rounded-md border p-3" data-testid="bukti-chosen">
      <div className="flex items-center gap-2 text-sm">
        <FileTextIcon className="size-4 text-muted-foreground" />
        <span className="min-w-0 flex-1 truncate">{file.name}</span>
        <Button type="button" size="icon-sm" variant="ghost" aria-label="Hapus foto" title="Hapus foto" disabled={disabled} onClick={onRemove}>
          <XIcon />
        </Button>
      </div>
      {preview && (
        <button type="button" className="block" title="Klik untuk memperbesar" onClick={() => setZoomed(true)}>
          <img src={preview} alt="Preview Foto Bukti" className="max-h-48 rounded-md border object-contain" />
        </button>
      )}
      {preview && zoomed && (
        <Dialog open onOpenChange={(o) => !o && setZoomed(false)}>
          <DialogContent size="lg">
            <DialogTitle>Preview Foto Bukti</DialogTitle>
            <PhotoViewer contentKey={preview.slice(-32)}>
              <img src={preview} alt="Preview Foto Bukti" className="max-h-[60vh] object-contain" />
            </PhotoViewer>
          </DialogContent>
        </Dialog>
      )}
    </div>
  );
}
