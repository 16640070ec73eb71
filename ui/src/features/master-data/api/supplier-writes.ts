import { supplierApi, supplierKeys } from "@/entities/supplier/api";
import type { Supplier } from "@/entities/supplier/types";
import { useWrite } from "@/lib/use-write";
import { newSupplierPayload, updateSupplierPayload, type SupplierDraft } from "../lib/supplier-form";

// A supplier's fields, accounts and incentives are read by the nota, credit and ledger screens
// too: every save refreshes every supplier read.
const INVALIDATES = [supplierKeys.all];

/** The supplier screen's saves; `saved` and `deleted` close what the screen had open. */
export function useSupplierWrites({ saved, deleted }: { saved: () => void; deleted: () => void }) {
  const create = useWrite({
    run: (d: SupplierDraft) => supplierApi.create(newSupplierPayload(d)),
    invalidates: INVALIDATES,
    success: "Relasi berhasil ditambahkan",
    fallback: "Gagal menambahkan supplier",
    onDone: saved,
  });
  const update = useWrite({
    run: ({ s, before, d }: { s: Supplier; before: SupplierDraft; d: SupplierDraft }) => supplierApi.update(s.id, updateSupplierPayload(s.id, before, d)),
    invalidates: INVALIDATES,
    success: "Relasi berhasil diupdate",
    fallback: "Gagal mengupdate supplier",
    onDone: saved,
  });
  const remove = useWrite({
    run: (s: Supplier) => supplierApi.remove(s.id),
    invalidates: INVALIDATES,
    success: "Relasi berhasil dihapus",
    fallback: "Gagal menghapus supplier",
    onDone: deleted,
  });
  return { create, update, remove };
}
