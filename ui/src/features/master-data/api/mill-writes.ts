import { millApi, millKeys } from "@/entities/mill/api";
import type { Mill } from "@/entities/mill/types";
import { useWrite } from "@/lib/use-write";

const INVALIDATES = [millKeys.all];

/** What the mill dialog sends. */
export interface MillInput {
  kode: string;
  nama: string;
  alamat?: string;
  kontakPic?: string;
  ptId: string;
}

/** The mill screen's saves; `saved` and `deleted` close what the screen had open. */
export function useMillWrites({ saved, deleted }: { saved: () => void; deleted: () => void }) {
  const create = useWrite({
    run: (f: MillInput) => millApi.create({ ...f, isActive: true }),
    invalidates: INVALIDATES,
    success: "Mill berhasil ditambahkan",
    fallback: "Gagal menambahkan mill",
    onDone: saved,
  });
  const update = useWrite({
    run: ({ id, f }: { id: string; f: MillInput }) => millApi.update(id, f),
    invalidates: INVALIDATES,
    success: "Mill berhasil diupdate",
    fallback: "Gagal mengupdate mill",
    onDone: saved,
  });
  const remove = useWrite({
    run: (m: Mill) => millApi.remove(m.id),
    invalidates: INVALIDATES,
    success: "Mill berhasil dihapus",
    fallback: "Gagal menghapus mill",
    onDone: deleted,
  });
  return { create, update, remove };
}
