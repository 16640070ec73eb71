import type * as React from "react";
import { Input } from "@/components/ui/input";
import { isWholeNumberKey, isWholeNumberText } from "@/lib/input-rules";

/** A text field holding a whole number: digits or nothing. */
export function WholeNumberInput({
  id,
  value,
  onChange,
  placeholder,
  filterKeys,
}: {
  id: string;
  value: string;
  onChange: (text: string) => void;
  placeholder?: string;
  filterKeys: boolean;
}) {
  return (
    <Input
      id={id}
      inputMode="numeric"
      autoComplete="off"
      value={value}
      placeholder={placeholder}
      onKeyDown={(e) => {
        if (filterKeys && !isWholeNumberKey(e)) e.preventDefault();
      }}
      onChange={(e) => {
        if (isWholeNumberText(e.target.value)) onChange(e.target.value);
      }}
    />
  );
}

/** A text field that rewrites what is typed (digits only, capitals). */
export function RuleInput({
  rule,
  onValue,
  ...props
}: Omit<React.ComponentProps<typeof Input>, "onChange"> & { rule: (text: string) => string; onValue: (text: string) => void }) {
  return <Input {...props} onChange={(e) => onValue(rule(e.target.value))} />;
}
