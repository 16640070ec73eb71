import type { BulkNotaSources } from "@/features/reflas/components/bulk/bulk-dialogs";
import { PotonganDialog } from "@/features/nota/components/create/potongan-dialog";
import { createNotaSources } from "../nota/-create-nota-sources";

// The nota screen's deduction form and the debts ledger's reader, which the delivery grid's
// "Langsung buat Nota" uses: put together here because a feature does not import another.
export const bulkReflasSources: BulkNotaSources = {
  activeDebts: createNotaSources.activeDebts,
  PotonganDialog,
};
