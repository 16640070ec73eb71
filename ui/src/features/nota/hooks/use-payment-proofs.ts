import { useEffect, useRef, useState } from "react";
import { getErrorMessage } from "@/lib/errors";
import { pasteImageFromClipboard, readAsDataUrl } from "@/lib/paste-image";
import { toast } from "@/lib/toast";
import { MAX_PROOFS, proofRefusal } from "../lib/payment-rules";

export interface Proof {
  file: File;
  dataUrl: string;
}

/** The payment's proof photos: chosen, pasted (also Ctrl+V outside a text field), removed. */
export function usePaymentProofs() {
  const [proofs, setProofs] = useState<Proof[]>([]);
  const addOne = (proof: Proof) => setProofs((p) => (p.length >= MAX_PROOFS ? p : [...p, proof]));

  const add = async (file: File) => {
    const refusal = proofRefusal(file, proofs.length);
    if (refusal) {
      toast.error(refusal);
      return;
    }
    try {
      addOne({ file, dataUrl: await readAsDataUrl(file) });
    } catch (error) {
      toast.error(getErrorMessage(error, "Gagal membaca file"));
    }
  };

  const paste = async () => {
    if (proofs.length >= MAX_PROOFS) {
      toast.error("Maksimal 2 foto");
      return;
    }
    const r = await pasteImageFromClipboard();
    if (r.kind === "none") toast.error("Tidak ada gambar di clipboard");
    else if (r.kind === "too-large") toast.error("Ukuran file maksimal 5MB");
    else if (r.kind === "not-image") toast.error("File harus berupa gambar");
    else {
      addOne({ file: r.file, dataUrl: r.dataUrl });
      toast.success("Foto berhasil dipaste");
    }
  };

  const pasteRef = useRef(paste);
  useEffect(() => {
    pasteRef.current = paste;
  });
  useEffect(() => {
    const onKeyDown = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey) || e.key.toLowerCase() !== "v") return;
      const target = e.target instanceof HTMLElement ? e.target : null;
      if (target?.closest("input, textarea, [contenteditable=true]")) return;
      e.preventDefault();
      void pasteRef.current();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);

  const remove = (index: number) => setProofs((all) => all.filter((_, j) => j !== index));
  return { proofs, add, paste, remove };
}
