import { useRef } from "react";
import { getErrorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import type { BuktiKind } from "../api/upload-bukti";
import type { BuktiFile } from "./use-bukti-file";

/**
 * One submit at a time: a second click while the proof uploads or the write runs does nothing.
 * `run` gets the uploaded proof's address (null without a file); a failed upload stops it.
 */
export function useKasSubmit() {
  const running = useRef(false);
  return async (bukti: BuktiFile, kind: BuktiKind, day: string, run: (url: string | null) => Promise<unknown>) => {
    if (running.current) return;
    running.current = true;
    try {
      let url: string | null;
      try {
        url = await bukti.upload(kind, day);
      } catch (error) {
        toast.error(getErrorMessage(error, "Gagal upload foto bukti"));
        return;
      }
      await run(url).catch(() => undefined);
    } finally {
      running.current = false;
    }
  };
}
