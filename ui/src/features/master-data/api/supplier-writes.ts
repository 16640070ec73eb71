import { supplierApi, supplierKeys } from "@/entities/supplier/api";
import type { Supplier } from "@/entities/supplier/types";
import { useWrite } from "@/lib/use-write";
import { newSupplierPayload, updateSupplierPayload, type SupplierDraft } from "../lib/supplier-form";

// A supplier's fields, accounts and incentives are read by the nota, credit and ledger screens
// too: every save refreshes every supplier read.
const INVALIDATES = [supplierKeys.all];

/** The supplier screen's saves; `saved` and `deleted` close what the screen had open. */
export function useSupplierWrites({
  saved,
  deleted,
  conflicted,
}: {
  saved: () => void;
  deleted: () => void;
  /** The supplier changed on the server since the dialog read it. */
  conflicted?: (s: Supplier) => void;
}) {
  const create = useWrite({
    run: (d: SupplierDraft) => supplierApi.create(newSupplierPayload(d)),
    invalidates: INVALIDATES,
    success: "Relasi berhasil ditambahkan",
    fallback: "Gagal menambahkan supplier",
    onDone: saved,
  });
  const update = useWrite({
    // The save names the version the dialog read: the server refuses it when another change came first.
    run: ({ s, before, d }: { s: Supplier; before: SupplierDraft; d: SupplierDraft }) =>
      supplierApi.update(s.id, { ...updateSupplierPayload(s.id, before, d), baseUpdatedAt: s.updatedAt }),
    invalidates: INVALIDATES,
    success: "Relasi berhasil diupdate",
    fallback: "Gagal mengupdate supplier",
    onDone: saved,
    onConflict: ({ s }) => conflicted?.(s),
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
