import { toast } from "@/lib/toast";
import { openStandaloneWindow, type ChildWindow } from "@/lib/windows";
import type { Nota } from "../api/types";

// The nota's own windows. Labels carry the nota number with every other character made "_", so
// the same nota always opens under the same label.

export function notaWindowLabel(prefix: string, noNota: string): string {
  return prefix + noNota.replace(/[^A-Za-z0-9_-]/g, "_");
}

type NotaRef = Pick<Nota, "id" | "noNota">;

const NO_SHELL = "Membuka di jendela baru hanya tersedia di aplikasi desktop";

/**
 * Opens a nota route in its window; `errorText` is toasted when the shell fails to create it.
 * Answers null when no window can be made here at all (outside the desktop shell).
 */
function openNotaWindow(path: string, nota: NotaRef, prefix: string, title: string, size: [number, number], errorText: string): ChildWindow | null {
  try {
    const child = openStandaloneWindow(path, { notaId: nota.id }, {
      label: notaWindowLabel(prefix, nota.noNota),
      title,
      width: size[0],
      height: size[1],
    });
    child.created.catch(() => toast.error(errorText));
    return child;
  } catch (error) {
    console.error("[NOTA] window not available:", error);
    return null;
  }
}

export function openNotaDetailWindow(nota: NotaRef): ChildWindow | null {
  const w = openNotaWindow("/nota/detail", nota, "nota-detail-", `Detail Nota ${nota.noNota} - CV. ORVI VARLO`, [950, 750], "Gagal membuka jendela baru");
  if (!w) toast.info(NO_SHELL);
  return w;
}

/** Null when no window can be made: the caller then shows the payment dialog in place. */
export function openNotaVerifikasiWindow(nota: NotaRef): ChildWindow | null {
  return openNotaWindow(
    "/nota/verifikasi",
    nota,
    "nota-verifikasi-",
    `Verifikasi Pembayaran ${nota.noNota} - CV. ORVI VARLO`,
    [1280, 860],
    "Gagal membuka jendela verifikasi pembayaran",
  );
}

export function openNotaReviewWindow(nota: NotaRef): ChildWindow | null {
  const w = openNotaWindow("/nota/approval", nota, "nota-", `Nota ${nota.noNota} - CV. ORVI VARLO`, [950, 750], "Gagal membuka jendela baru");
  if (!w) toast.info(NO_SHELL);
  else void w.created.then(() => toast.success(`Nota ${nota.noNota} dibuka di jendela baru`), () => {});
  return w;
}
