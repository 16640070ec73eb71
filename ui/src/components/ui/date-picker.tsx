import { fromCalendarDay, toCalendarDay } from "@/lib/calendar-day";
import { DateField } from "./date-field";

/** The typed date field for a form that holds a `Date` (the local day at midnight). */
export function DatePicker({
  value,
  onChange,
  placeholder,
  disabled,
  className,
  id,
}: {
  value: Date | undefined;
  onChange: (date: Date | undefined) => void;
  /** What the field is for, where no label says it; the typed form follows it. */
  placeholder?: string;
  disabled?: boolean;
  className?: string;
  id?: string;
}) {
  return (
    <DateField
      id={id}
      className={className}
      disabled={disabled}
      placeholder={placeholder ? `${placeholder} (dd/mm/yyyy)` : undefined}
      value={value && !Number.isNaN(value.getTime()) ? toCalendarDay(value) : ""}
      onChange={(day) => onChange(day ? fromCalendarDay(day) : undefined)}
    />
  );
}
