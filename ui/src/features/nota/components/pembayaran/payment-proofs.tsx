import { ClipboardPasteIcon, FileTextIcon, UploadIcon, XIcon } from "lucide-react";
import { useRef, useState } from "react";
import { PhotoViewer } from "@/components/photo-viewer";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogTitle } from "@/components/ui/dialog";
import { Label } from "@/components/ui/label";
import type { Proof } from "../../hooks/use-payment-proofs";
import { MAX_PROOFS } from "../../lib/payment-rules";

/** The proof photos: choose, paste, preview, zoom, remove. */
export function ProofPicker({
  proofs,
  onAdd,
  onPaste,
  onRemove,
}: {
  proofs: Proof[];
  onAdd: (file: File) => void;
  onPaste: () => void;
  onRemove: (index: number) => void;
}) {
  const fileInput = useRef<HTMLInputElement>(null);
  const [zoomed, setZoomed] = useState<number | null>(null);
  const zoomedProof = zoomed === null ? undefined : proofs[zoomed];
  return (
    <div className="space-y-2">
      <Label>
        Bukti Foto Pembayaran <span className="text-red-600">*</span>{" "}
        <span className="font-normal text-muted-foreground">(Wajib, maksimal 2 foto)</span>
      </Label>
      {proofs.length < MAX_PROOFS && (
        <div className="flex gap-2">
          <input
            ref={fileInput}
            type="file"
            accept="image/png,image/jpeg,application/pdf"
            className="hidden"
            data-testid="proof-input"
            onChange={(e) => {
              const f = e.target.files?.[0];
              e.target.value = "";
              if (f) onAdd(f);
            }}
          />
          <Button type="button" variant="outline" onClick={() => fileInput.current?.click()}>
            <UploadIcon />
            Pilih File
          </Button>
          <Button type="button" variant="outline" title="Paste foto dari clipboard (Ctrl+V)" onClick={onPaste}>
            <ClipboardPasteIcon />
            Paste
          </Button>
        </div>
      )}
      {proofs.length > 0 && (
        <div className="grid grid-cols-2 gap-2" data-testid="proof-previews">
          {proofs.map((p, i) => (
            <ProofPreview key={`${p.file.name}-${i}`} proof={p} onZoom={() => setZoomed(i)} onRemove={() => onRemove(i)} />
          ))}
        </div>
      )}
      <p className="text-xs text-muted-foreground">
        Upload bukti foto pembayaran (kuitansi, struk, atau bukti transfer). Format: JPG, PNG, PDF (maksimal 5MB per file). Tekan
        Ctrl+V untuk paste dari clipboard.
      </p>
      {zoomedProof && (
        <Dialog open onOpenChange={(o) => !o && setZoomed(null)}>
          <DialogContent size="lg">
            <DialogTitle>{`Bukti Pembayaran ${(zoomed ?? 0) + 1}`}</DialogTitle>
            <PhotoViewer contentKey={zoomedProof.dataUrl.slice(-32)}>
              <img src={zoomedProof.dataUrl} alt={`Bukti Pembayaran ${(zoomed ?? 0) + 1}`} className="max-h-[60vh] object-contain" />
            </PhotoViewer>
          </DialogContent>
        </Dialog>
      )}
    </div>
  );
}

function ProofPreview({ proof, onZoom, onRemove }: { proof: Proof; onZoom: () => void; onRemove: () => void }) {
  const image = proof.file.type.startsWith("image/");
  return (
    <div className="group relative overflow-hidden rounded-md border">
      {image ? (
        <button type="button" className="block w-full" title="Klik untuk memperbesar (zoom & rotate)" onClick={onZoom}>
          <img src={proof.dataUrl} alt={proof.file.name} className="h-32 w-full object-cover" />
          <span className="absolute inset-0 flex items-center justify-center bg-black/40 text-sm text-white opacity-0 group-hover:opacity-100">
            Perbesar
          </span>
        </button>
      ) : (
        <div className="flex h-32 flex-col items-center justify-center gap-1 p-2 text-center text-xs">
          <FileTextIcon className="size-6 text-muted-foreground" />
          <span className="break-all">{proof.file.name}</span>
          <span className="text-muted-foreground">{`${(proof.file.size / 1024).toFixed(2)} KB`}</span>
        </div>
      )}
      <Button type="button" size="icon-sm" variant="destructive" className="absolute top-1 right-1" title="Hapus bukti" onClick={onRemove}>
        <XIcon />
      </Button>
    </div>
  );
}
