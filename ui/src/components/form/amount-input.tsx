import type * as React from "react";
import { Input } from "@/components/ui/input";
import { terbilang } from "@/lib/format";
import { shownWholeAmount, typedWholeAmount } from "@/lib/input-rules";
import { cn } from "@/lib/utils";

type InputProps = Omit<React.ComponentProps<typeof Input>, "value" | "onChange" | "type">;

/**
 * A rupiah field: digits only, shown grouped the Indonesian way, empty for 0; `limit` cuts a
 * larger amount as it is typed. `prefixed` writes "Rp" inside the field.
 */
export function AmountInput({
  value,
  onValue,
  limit,
  prefixed,
  className,
  ...props
}: InputProps & { value: number; onValue: (amount: number) => void; limit?: number; prefixed?: boolean }) {
  const input = (
    <Input
      inputMode="numeric"
      autoComplete="off"
      maxLength={20}
      {...props}
      className={cn(prefixed && "pl-10", className)}
      value={shownWholeAmount(value)}
      onChange={(e) => {
        const n = typedWholeAmount(e.target.value);
        onValue(limit === undefined ? n : Math.min(n, Math.max(0, Math.round(limit))));
      }}
    />
  );
  if (!prefixed) return input;
  return (
    <div className="relative">
      <span className="absolute top-1/2 left-3 -translate-y-1/2 text-sm text-muted-foreground">Rp</span>
      {input}
    </div>
  );
}

/** The amount in words under an amount field; nothing for 0. */
export function TerbilangLine({ amount }: { amount: number }) {
  if (!(amount > 0)) return null;
  return (
    <p className="text-xs text-muted-foreground" data-testid="terbilang">
      {`Terbilang: ${terbilang(amount)}`}
    </p>
  );
}

/** A rupiah field with its "Rp" prefix and the amount in words below it. */
export function RupiahInput(props: InputProps & { value: number; onValue: (amount: number) => void; limit?: number }) {
  return (
    <>
      <AmountInput placeholder="0" {...props} prefixed />
      <TerbilangLine amount={props.value} />
    </>
  );
}
