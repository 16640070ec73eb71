import type { HargaRow } from "@/entities/harga/types";
import { toCalendarDay } from "@/lib/calendar-day";
import { useWrite } from "@/lib/use-write";
import type { HargaScreen } from "../components/harga/harga-config";
import type { HargaFormValues } from "../lib/harga-form";

function toInput(v: HargaFormValues) {
  return { millId: v.millId, tanggal: toCalendarDay(v.tanggal), hargaKontrak: v.hargaKontrak, hargaKeSupplier: v.hargaKeSupplier };
}

/** A price screen's saves, with its table's texts; `saved` and `deleted` close what it had open. */
export function useHargaWrites(screen: HargaScreen, { saved, deleted }: { saved: () => void; deleted: () => void }) {
  const common = { invalidates: screen.invalidates, errorText: screen.errorText };
  const create = useWrite({
    ...common,
    run: (v: HargaFormValues) => screen.service.create(toInput(v)),
    success: screen.toasts.created,
    fallback: screen.fallbacks.create,
    onDone: saved,
  });
  const update = useWrite({
    ...common,
    run: ({ row, v }: { row: HargaRow; v: HargaFormValues }) => screen.service.update(row.id, toInput(v), row.createdAt),
    success: screen.toasts.updated,
    fallback: screen.fallbacks.update,
    onDone: saved,
  });
  const remove = useWrite({
    ...common,
    run: (row: HargaRow) => screen.service.remove(row.id),
    success: screen.toasts.deleted,
    fallback: screen.fallbacks.delete,
    onDone: deleted,
  });
  return { create, update, remove };
}
