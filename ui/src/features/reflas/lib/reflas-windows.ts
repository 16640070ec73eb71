import { getErrorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { openStandaloneWindow, windowLabel } from "@/lib/windows";
import type { Reflas } from "@/entities/reflas/api";

// The windows a delivery opens: its detail, its edit view, its photo and its nota. Labels carry
// the delivery number made safe, so one delivery always opens under the same label.

const NO_SHELL = "Buka di jendela baru hanya tersedia di aplikasi desktop";

/** False when no window can be made here at all (outside the desktop shell). */
function tryOpen(path: string, search: Record<string, string>, options: { label?: string; title: string; width: number; height: number }, done?: string): boolean {
  try {
    const w = openStandaloneWindow(path, search, options);
    w.created.then(
      () => done && toast.success(done),
      (error: unknown) => {
        console.error("[REFLAS-PAGE] window failed:", getErrorMessage(error));
        toast.error("Gagal membuka jendela baru");
      },
    );
    return true;
  } catch {
    return false;
  }
}

function open(path: string, search: Record<string, string>, options: { label?: string; title: string; width: number; height: number }, done?: string): void {
  if (!tryOpen(path, search, options, done)) toast.error(NO_SHELL);
}

type Ref = Pick<Reflas, "id" | "noReflas">;

export function openReflasDetail(r: Ref): void {
  open("/reflas/detail", { reflasId: r.id }, { label: windowLabel("reflas-detail-", r.noReflas), title: `Detail Reflas ${r.noReflas} - CV. ORVI VARLO`, width: 900, height: 750 }, `Reflas ${r.noReflas} dibuka di jendela baru`);
}

export function openReflasEdit(r: Ref): void {
  open("/reflas/edit", { reflasId: r.id }, { label: windowLabel("reflas-edit-", r.noReflas), title: `Edit Reflas ${r.noReflas} - CV. ORVI VARLO`, width: 560, height: 700 }, `Reflas ${r.noReflas} dibuka untuk edit`);
}

/** A stored photo in the image viewer's window; false when no window can be made here. */
export function tryOpenPhotoViewer(src: string, title: string): boolean {
  return tryOpen("/image-viewer", { src, title }, { title, width: 900, height: 700 });
}

export function openPhotoViewer(src: string, title: string): void {
  if (!tryOpenPhotoViewer(src, title)) toast.error(NO_SHELL);
}

export function openNotaDetail(nota: { id: string; noNota?: string | null }): void {
  open("/nota/detail", { notaId: nota.id }, { label: windowLabel("nota-detail-", nota.id.slice(0, 8)), title: `Detail Nota ${nota.noNota ?? ""} - CV. ORVI VARLO`, width: 1000, height: 800 });
}
