import { toCalendarDay } from "@/lib/calendar-day";
import { useWrite } from "@/lib/use-write";
import { kreditInputOf, type InputKreditValues, type KreditDialogValues } from "../lib/kredit-form";
import { kreditService } from "./kredit-service";

// A credit changes the supplier's standing, so their list is read again too.
const INVALIDATES = [["kredits"], ["suppliers"]] as const;

const CREATE = { invalidates: INVALIDATES, success: "Kredit berhasil ditambahkan", fallback: "Gagal menambahkan kredit" } as const;

/** The credit dialog's saves: a new credit, or the one being edited (`id`). */
export function useKreditDialogWrites(id: string | undefined, done: () => void) {
  const create = useWrite({ ...CREATE, run: (v: KreditDialogValues) => kreditService.create(kreditInputOf(v)), onDone: done });
  const update = useWrite({
    run: (v: KreditDialogValues) => kreditService.update(id ?? "", kreditInputOf(v)),
    invalidates: INVALIDATES,
    success: "Kredit berhasil diupdate",
    fallback: "Gagal mengupdate kredit",
    onDone: done,
  });
  return { create, update };
}

/** The credit page's save, its day taken from the date picker's local calendar day. */
export function useCreateKredit(done: () => void) {
  return useWrite({
    ...CREATE,
    run: (v: InputKreditValues) => kreditService.create(kreditInputOf({ ...v, tanggalKredit: toCalendarDay(v.tanggalKredit) })),
    onDone: done,
  });
}
