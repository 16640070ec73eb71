import { Input } from "@/components/ui/input";
import { shownWholeAmount, typedWholeAmount } from "@/lib/input-rules";

/** A rupiah field: digits only, shown grouped; `limit` cuts a larger amount as it is typed. */
export function AmountField({ id, value, onChange, limit }: { id: string; value: number; onChange: (n: number) => void; limit?: number }) {
  return (
    <Input
      id={id}
      inputMode="numeric"
      autoComplete="off"
      placeholder="0"
      maxLength={20}
      value={shownWholeAmount(value)}
      onChange={(e) => {
        const n = typedWholeAmount(e.target.value);
        onChange(limit === undefined ? n : Math.min(n, Math.max(0, Math.round(limit))));
      }}
    />
  );
}
