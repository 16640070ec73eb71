import { reflasKeys, reflasService } from "@/entities/reflas/api";
import { toCalendarDay } from "@/lib/calendar-day";
import { setLocalAction } from "@/lib/local-actions";
import { useWrite } from "@/lib/use-write";
import { changeObject, type ReflasEditModes, type ReflasEditValues } from "../lib/reflas-edit-rules";
import { uploadReflasPhoto } from "./reflas-edit-calls";

export interface ReflasSave {
  values: ReflasEditValues;
  modes: ReflasEditModes;
  photo: File | null;
}

/** The save of the edit window: a new photo uploaded first, then the changes; every delivery read refreshed. */
export function useUpdateReflas(reflasId: string, onDone: () => void) {
  return useWrite({
    run: async ({ values, modes, photo }: ReflasSave) => {
      const foto = photo ? await uploadReflasPhoto(photo, values.tanggalReflas || toCalendarDay(new Date())) : undefined;
      const saved = await reflasService.updateReflas(reflasId, changeObject(values, modes, foto));
      // The server's echo of this edit is not announced back to the one who made it.
      setLocalAction("reflas_updated", reflasId);
      return saved;
    },
    invalidates: [reflasKeys.all],
    success: "Reflas berhasil diperbarui",
    fallback: "Gagal memperbarui reflas",
    onDone: () => onDone(),
  });
}
