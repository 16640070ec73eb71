import { millKeys } from "@/entities/mill/api";
import { perusahaanApi, perusahaanKeys } from "@/entities/perusahaan/api";
import type { Perusahaan } from "@/entities/perusahaan/types";
import { useWrite } from "@/lib/use-write";

// A company's save assigns mills to it: the mill lists read again too.
const INVALIDATES = [perusahaanKeys.all, millKeys.all];

/** The company screen's saves; `saved` and `deleted` close what the screen had open. */
export function usePerusahaanWrites<F extends object>({ saved, deleted }: { saved: () => void; deleted: () => void }) {
  const create = useWrite({
    run: (f: F) => perusahaanApi.create({ ...f, isActive: true }),
    invalidates: INVALIDATES,
    success: "PT berhasil ditambahkan",
    fallback: "Gagal menambahkan PT",
    onDone: saved,
  });
  const update = useWrite({
    run: ({ id, f }: { id: string; f: F }) => perusahaanApi.update(id, f),
    invalidates: INVALIDATES,
    success: "PT berhasil diupdate",
    fallback: "Gagal mengupdate PT",
    onDone: saved,
  });
  const remove = useWrite({
    run: (p: Perusahaan) => perusahaanApi.remove(p.id),
    invalidates: INVALIDATES,
    success: "PT berhasil dihapus",
    fallback: "Gagal menghapus PT",
    onDone: deleted,
  });
  return { create, update, remove };
}
