import { saveExportedFile, type SavedToast } from "@/lib/export";
import { getErrorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";

// An export button's work: build the document, then save it through the native dialog, which
// tells its own success or failure. A failure while building is told here.
export async function exportReport(
  kind: "xlsx" | "pdf",
  fileName: string,
  build: () => Promise<Uint8Array>,
  saved?: SavedToast,
): Promise<boolean> {
  let bytes: Uint8Array;
  try {
    bytes = await build();
  } catch (error) {
    console.error("[LAPORAN-EXPORT] build failed:", error);
    toast.error(kind === "xlsx" ? "Gagal mengunduh Excel" : "Gagal mengunduh PDF", {
      description: getErrorMessage(error, "Coba lagi."),
    });
    return false;
  }
  return saveExportedFile(bytes, fileName, kind, saved);
}
