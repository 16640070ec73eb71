import { FileTextIcon } from "lucide-react";
import { useState } from "react";
import { ProtectedImage } from "@/components/protected-image";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { responseErrorText } from "@/lib/errors";
import { saveExportedFile } from "@/lib/export";
import { serverFileUrl } from "@/lib/server-files";
import { toast } from "@/lib/toast";
import { useAuthStore } from "@/stores/auth-store";

/** A PDF proof of the server, fetched with the session's token from the configured server only. */
async function fetchProofPdf(path: string): Promise<Uint8Array> {
  const url = serverFileUrl(path);
  const token = useAuthStore.getState().token;
  if (!url || !token || token === "OFFLINE") throw new Error("Gagal memuat PDF");
  const reply = await fetch(url, { headers: { Authorization: `Bearer ${token}` } });
  if (!reply.ok) throw new Error(await responseErrorText(reply, "Gagal memuat PDF"));
  return new Uint8Array(await reply.arrayBuffer());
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
