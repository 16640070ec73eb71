import { useRef, useState } from "react";
import { readAsDataUrl } from "@/lib/paste-image";
import { toast } from "@/lib/toast";
import { uploadBukti, type BuktiKind } from "../api/upload-bukti";
import { base64Of, buktiRefusal } from "../lib/bukti-rules";

export const OFFLINE_BUKTI = "Mode offline: Foto akan diupload saat online";

interface Chosen {
  file: File;
  dataUrl: string;
}

/**
 * The proof of a capital form: checked and read when chosen, kept while offline, uploaded at the
 * next online submit. Its Base64 text never goes into the write itself. A file already uploaded
 * for the same kind and day gives its first address again, so that a submit repeated after a
 * lost answer sends the same write (and its action key) instead of a new one.
 */
export function useBuktiFile(isOnline: boolean) {
  const [chosen, setChosen] = useState<Chosen | null>(null);
  const [uploading, setUploading] = useState(false);
  const uploaded = useRef<{ file: File; kind: BuktiKind; date: string; url: string } | null>(null);

  const choose = async (file: File) => {
    const refusal = buktiRefusal(file);
    if (refusal) {
      toast.error(refusal);
      return;
    }
    try {
      setChosen({ file, dataUrl: await readAsDataUrl(file) });
      if (!isOnline) toast.warning(OFFLINE_BUKTI);
    } catch (error) {
      console.error("[BUKTI] reading the file failed:", error);
      toast.error("Gagal memproses file");
      setChosen(null);
    }
  };

  /** The uploaded proof's address; null without a file. Fails with the upload's error. */
  const upload = async (kind: BuktiKind, date: string): Promise<string | null> => {
    if (!chosen) return null;
    const done = uploaded.current;
    if (done && done.file === chosen.file && done.kind === kind && done.date === date) return done.url;
    setUploading(true);
    try {
      const url = await uploadBukti(kind, date, chosen.file.name, base64Of(chosen.dataUrl));
      uploaded.current = { file: chosen.file, kind, date, url };
      return url;
    } finally {
      setUploading(false);
    }
  };

  const file = chosen?.file ?? null;
  const preview = chosen && chosen.file.type.startsWith("image/") ? chosen.dataUrl : null;
  return { file, preview, uploading, choose, upload, clear: () => setChosen(null) };
}

export type BuktiFile = ReturnType<typeof useBuktiFile>;
