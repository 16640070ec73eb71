import { formatNumber } from "@/lib/format";
import type { ActiveDebt } from "../../lib/create-nota-form";

/** The chosen supplier's open debts and receivables, which a deduction may reduce. */
export function DebtNotice({ debts }: { debts: readonly ActiveDebt[] }) {
  if (debts.length === 0) return null;
  const total = debts.reduce((s, d) => s + d.nominalSisa, 0);
  return (
    <div role="status" data-testid="debt-notice" className="rounded-lg border border-amber-300 bg-amber-50 px-4 py-3 text-sm text-amber-900">
      Relasi ini punya {debts.length} utang/piutang aktif (total sisa Rp {formatNumber(total)}). Saat menambah potongan, kamu bisa menautkannya untuk
      mengurangi sisa utang/piutang.
    </div>
  );
}
