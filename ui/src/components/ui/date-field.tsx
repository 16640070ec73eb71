import { CalendarIcon } from "lucide-react";
import { useState } from "react";
import type * as React from "react";
import { fromCalendarDay, toCalendarDay } from "@/lib/calendar-day";
import {
  completeDayText,
  parseDayText,
  parseMonthText,
  parseTimeText,
  showDayText,
  showMonthText,
  typeDayText,
  typeMonthText,
  typeTimeText,
} from "@/lib/typed-date";
import { cn } from "@/lib/utils";
import { Button } from "./button";
import { Calendar } from "./calendar";
import { Input } from "./input";
import { Popover, PopoverContent, PopoverTrigger } from "./popover";

// Typed date, month and time fields in the form used here ("dd/mm/yyyy", "mm/yyyy", "HH:mm"),
// never the browser's own, whose order follows the machine's locale. Each holds its stored form.

type TextProps = Omit<React.ComponentProps<"input">, "value" | "onChange" | "type" | "defaultValue">;
export interface TypedFieldProps extends TextProps {
  /** The stored form; "" (or nothing) for none. */
  value: string | null | undefined;
  /** The stored form once the text reads as one; "" when the text is cleared or does not read. */
  onChange: (value: string) => void;
}

interface Kind {
  show: (stored: string) => string;
  parse: (text: string) => string | null;
  type: (previous: string, typed: string) => string;
  /** A text complete enough to take while typing; shorter ones are read when the field is left. */
  full: RegExp;
  /** The stored form, taken as it is when pasted. */
  stored: RegExp;
  complete?: (text: string) => string;
  placeholder: string;
  invalid: string;
}

const DAY: Kind = {
  show: showDayText,
  parse: (t) => parseDayText(t),
  type: typeDayText,
  full: /^\d{2}\/\d{2}\/\d{4}$/,
  stored: /^\d{4}-\d{2}-\d{2}$/,
  complete: (t) => completeDayText(t),
  placeholder: "dd/mm/yyyy",
  invalid: "Tanggal tidak valid",
};
const MONTH: Kind = { show: showMonthText, parse: parseMonthText, type: typeMonthText, full: /^\d{2}\/\d{4}$/, stored: /^\d{4}-\d{2}$/, placeholder: "mm/yyyy", invalid: "Bulan tidak valid" };
const TIME: Kind = {
  show: (t) => (/^\d{2}:\d{2}/.test(t) ? t.slice(0, 5) : ""),
  parse: parseTimeText,
  type: typeTimeText,
  full: /^\d{2}:\d{2}$/,
  stored: /^\d{2}:\d{2}$/,
  placeholder: "HH:mm",
  invalid: "Jam tidak valid",
};

function TypedText({ kind, value, onChange, onBlur, onKeyDown, className, placeholder, ...props }: TypedFieldProps & { kind: Kind }) {
  const stored = value ?? "";
  // Null while the field shows the stored value; the user's text while it is typed or does not read.
  const [text, setText] = useState<string | null>(null);
  const [invalid, setInvalid] = useState(false);
  const shown = text ?? kind.show(stored);
  const take = (t: string) => {
    if (t.trim() === "") {
      setText(null);
      setInvalid(false);
      if (stored !== "") onChange("");
      return;
    }
    const read = kind.parse(t);
    setInvalid(read === null);
    setText(read === null ? t : null);
    if (read === null && stored !== "") onChange("");
    if (read !== null && read !== stored) onChange(read);
  };
  return (
    <div className={cn("w-full", className)}>
      <Input
        {...props}
        inputMode="numeric"
        autoComplete="off"
        placeholder={placeholder ?? kind.placeholder}
        aria-invalid={props["aria-invalid"] || invalid || undefined}
        value={shown}
        onChange={(e) => {
          const raw = e.target.value.trim();
          const t = kind.stored.test(raw) && kind.parse(raw) !== null ? kind.show(raw) : kind.type(shown, e.target.value);
          setInvalid(false);
          if (kind.full.test(t) && kind.parse(t) !== null) take(t);
          else setText(t);
        }}
        onBlur={(e) => {
          take(e.target.value);
          onBlur?.(e);
        }}
        onKeyDown={(e) => {
          const typed = e.currentTarget.value;
          if (e.key === "Enter") take(typed);
          if (e.key === "Tab" && !e.shiftKey && kind.complete && /^\d{1,2}\/?$/.test(typed.trim())) {
            // A day alone gets this month and the field waits for the year.
            e.preventDefault();
            setText(kind.complete(typed));
          }
          onKeyDown?.(e);
        }}
      />
      {invalid && <p className="mt-1 text-xs text-destructive">{kind.invalid}</p>}
    </div>
  );
}

/** A calendar day typed as "dd/mm/yyyy" or picked from the calendar beside it; holds "yyyy-MM-dd". */
export function DateField({ className, disabled, ...props }: TypedFieldProps) {
  const [open, setOpen] = useState(false);
  const picked = fromCalendarDay(props.value ?? "");
  return (
    <div className={cn("flex w-full items-start gap-1", className)}>
      <TypedText kind={DAY} disabled={disabled} {...props} />
      <Popover open={open} onOpenChange={setOpen}>
        <PopoverTrigger asChild>
          <Button type="button" variant="outline" size="icon" disabled={disabled} aria-label="Pilih dari kalender" className="shrink-0">
            <CalendarIcon />
          </Button>
        </PopoverTrigger>
        <PopoverContent className="w-auto p-0" align="end">
          <Calendar
            mode="single"
            selected={picked}
            defaultMonth={picked}
            onSelect={(d) => {
              props.onChange(d ? toCalendarDay(d) : "");
              setOpen(false);
            }}
          />
        </PopoverContent>
      </Popover>
    </div>
  );
}

/** A month typed as "mm/yyyy"; holds "yyyy-MM". */
export function MonthField(props: TypedFieldProps) {
  return <TypedText kind={MONTH} {...props} />;
}

/** A time of day typed on the 24-hour clock, "HH:mm"; holds "HH:mm". */
export function TimeField(props: TypedFieldProps) {
  return <TypedText kind={TIME} {...props} />;
}

/** A day and a time beside each other; holds "yyyy-MM-ddTHH:mm" ("" without a day). */
export function DateTimeField({ id, value, onChange, disabled, className }: Pick<TypedFieldProps, "id" | "value" | "onChange" | "disabled" | "className">) {
  const stored = value ?? "";
  const day = /^\d{4}-\d{2}-\d{2}/.test(stored) ? stored.slice(0, 10) : "";
  const time = /T\d{2}:\d{2}/.test(stored) ? stored.slice(11, 16) : "";
  const join = (d: string, t: string) => onChange(d ? `${d}T${t || "00:00"}` : "");
  return (
    <div className={cn("flex w-full items-start gap-2", className)}>
      <DateField id={id} value={day} disabled={disabled} onChange={(d) => join(d, time)} />
      <TimeField id={id ? `${id}-jam` : undefined} aria-label="Jam" className="w-24 shrink-0" value={time} disabled={disabled} onChange={(t) => join(day, t)} />
    </div>
  );
}
