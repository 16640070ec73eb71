import { FileTextIcon } from "lucide-react";
import { useState } from "react";
import { ProtectedImage } from "@/components/protected-image";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { saveExportedFile } from "@/lib/export";
import { readRestBytes, restFetch } from "@/lib/rest";
import { MAX_SERVER_FILE_MB, serverFileUrl } from "@/lib/server-files";
import { toast } from "@/lib/toast";

/** A PDF proof of the server, fetched with the session's token from the configured server only. */
async function fetchProofPdf(path: string): Promise<Uint8Array> {
  const url = serverFileUrl(path);
  if (!url) throw new Error("Gagal memuat PDF");
  return (await readRestBytes(await restFetch(url, {}, true), MAX_SERVER_FILE_MB * 1024 * 1024, "Gagal memuat PDF")).bytes;
}

/** The proof of a transfer: a picture shown here, a PDF offered to save. */
export function ProofDialog({ path, title, onClose }: { path: string; title: string; onClose: () => void }) {
  const [busy, setBusy] = useState(false);
  const pdf = path.toLowerCase().endsWith(".pdf");
  const savePdf = async () => {
    setBusy(true);
    try {
      const bytes = await fetchProofPdf(path);
      const name = path.split("/").pop() || "bukti.pdf";
      await saveExportedFile(bytes, name, "pdf");
    } catch (error) {
      toast.error(error instanceof Error && error.message ? error.message : "Gagal memuat PDF");
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog open onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="sm:max-w-[640px]">
        <DialogHeader>
          <DialogTitle>{`Bukti Transfer - ${title}`}</DialogTitle>
          <DialogDescription>File/foto bukti pembayaran mill</DialogDescription>
        </DialogHeader>
        {pdf ? (
          <div className="flex flex-col items-center gap-3 py-6 text-sm text-muted-foreground">
            <FileTextIcon className="size-10" />
            <p>File PDF. Simpan ke komputer untuk melihat.</p>
            <Button onClick={() => void savePdf()} disabled={busy}>
              Simpan PDF
            </Button>
          </div>
        ) : (
          <ProtectedImage src={path} alt={`Bukti Transfer ${title}`} className="max-h-[60vh] w-full object-contain" />
        )}
      </DialogContent>
    </Dialog>
  );
}
