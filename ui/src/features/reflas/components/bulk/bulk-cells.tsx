import { useState } from "react";
import type * as React from "react";
import { cn } from "@/lib/utils";
import type { Mill } from "@/entities/mill/types";
import { completeDayText, parseDayText, showDayText, typeDayText } from "@/lib/typed-date";

// The grid's own cells: plain inputs styled alike, each carrying its place (`data-cell` "row-col")
// so the grid's keyboard moves find them.

export const cellClass =
  "h-8 w-full rounded-sm border border-transparent bg-transparent px-1.5 text-sm outline-none focus:border-primary focus:bg-background disabled:cursor-not-allowed disabled:opacity-50";

export const cellId = (row: number, col: number) => `${row}-${col}`;

type InputProps = Omit<React.ComponentProps<"input">, "value" | "onChange">;

/** A day typed as "dd/MM/yyyy" (or shorter), read when left or on Enter; Tab completes it. */
export function DateCell({ value, onDay, ...props }: InputProps & { value: string; onDay: (day: string) => void }) {
  const [text, setText] = useState<string | null>(null);
  const [invalid, setInvalid] = useState(false);
  const commit = (t: string) => {
    setText(null);
    if (t.trim() === "") {
      setInvalid(false);
      if (value !== "") onDay("");
      return;
    }
    const day = parseDayText(t);
    setInvalid(day === null);
    if (day === null) setText(t);
    else if (day !== value) onDay(day);
  };
  return (
    <div>
      <input
        {...props}
        className={cn(cellClass, invalid && "border-destructive")}
        placeholder="dd/mm/yyyy"
        inputMode="numeric"
        value={text ?? showDayText(value)}
        onChange={(e) => setText(typeDayText(text ?? showDayText(value), e.target.value))}
        onBlur={(e) => commit(e.target.value)}
        onKeyDown={(e) => {
          const typed = e.currentTarget.value.trim();
          if (e.key === "Tab" && !e.shiftKey && /^\d{1,2}\/?$/.test(typed)) {
            // A day alone gets this month and the cell waits for the year.
            e.preventDefault();
            setText(completeDayText(typed));
            return;
          }
          if (e.key === "Tab" && !e.shiftKey && /^\d{1,2}\/\d{1,2}\/?$/.test(typed)) commit(completeDayText(typed));
          if (e.key === "Enter") commit(e.currentTarget.value);
          props.onKeyDown?.(e);
        }}
      />
      {invalid && <p className="px-1 text-[11px] text-destructive">Tanggal tidak valid</p>}
    </div>
  );
}

/** A mill chosen by typing its code or name; the list opens on Arrow Down, Enter or typing. */
export function MillCell({
  mills,
  value,
  onMill,
  onChosen,
  ...props
}: InputProps & { mills: readonly Mill[]; value: string; onMill: (millId: string) => void; onChosen: () => void }) {
  const chosen = mills.find((m) => m.id === value);
  const [text, setText] = useState<string | null>(null);
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(0);
  const q = (text ?? "").trim().toLowerCase();
  const shown = q === "" ? mills : mills.filter((m) => m.kode.toLowerCase().includes(q) || m.nama.toLowerCase().includes(q));
  const choose = (m: Mill | undefined) => {
    setOpen(false);
    setText(null);
    if (!m) return;
    onMill(m.id);
    onChosen();
  };
  return (
    <div className="relative">
      <input
        {...props}
        className={cellClass}
        placeholder="Kode mill"
        autoComplete="off"
        role="combobox"
        aria-expanded={open}
        value={text ?? chosen?.kode ?? ""}
        onChange={(e) => {
          setText(e.target.value);
          setOpen(true);
          setActive(0);
          if (e.target.value.trim() === "") onMill("");
        }}
        onBlur={() => {
          setOpen(false);
          setText(null);
        }}
        onKeyDown={(e) => {
          if (!open) {
            if (e.key === "ArrowDown" || (e.key === "Enter" && !e.shiftKey)) {
              e.preventDefault();
              e.stopPropagation();
              setOpen(true);
              setActive(0);
              return;
            }
            props.onKeyDown?.(e);
            return;
          }
          if (e.key === "ArrowDown" || e.key === "ArrowUp") {
            e.preventDefault();
            e.stopPropagation();
            const d = e.key === "ArrowDown" ? 1 : -1;
            setActive((a) => Math.min(Math.max(0, a + d), Math.max(0, shown.length - 1)));
          } else if (e.key === "Enter") {
            e.preventDefault();
            e.stopPropagation();
            choose(shown.length === 1 ? shown[0] : shown[active]);
          } else if (e.key === "Escape" || e.key === "Tab") {
            if (e.key === "Escape") e.stopPropagation();
            setOpen(false);
            setText(null);
          }
        }}
      />
      {open && (
        <ul role="listbox" className="absolute top-full left-0 z-30 mt-1 max-h-56 w-64 overflow-y-auto rounded-md border bg-popover p-1 text-sm shadow-md">
          {shown.length === 0 ? (
            <li className="px-2 py-1.5 text-muted-foreground">Tidak ditemukan</li>
          ) : (
            shown.map((m, i) => (
              <li
                key={m.id}
                role="option"
                aria-selected={i === active}
                className={cn("cursor-pointer rounded-sm px-2 py-1.5", i === active && "bg-accent")}
                onMouseDown={(e) => {
                  e.preventDefault();
                  choose(m);
                }}
              >
                {m.kode} - {m.nama}
              </li>
            ))
          )}
        </ul>
      )}
    </div>
  );
}

/** A whole number of kg or rupiah: digits only, empty for nothing. */
export function WholeCell({ value, onValue, ...props }: InputProps & { value: number | undefined; onValue: (n: number | undefined) => void }) {
  return (
    <input
      {...props}
      className={cn(cellClass, "text-right")}
      inputMode="numeric"
      value={value === undefined || value === 0 ? "" : String(value)}
      onChange={(e) => {
        const digits = e.target.value.replace(/\D+/g, "").slice(0, 9);
        onValue(digits === "" ? undefined : Number(digits));
      }}
    />
  );
}

/** A grading percentage: digits with at most two decimals, clamped to 100. */
export function GradingCell({ value, onValue, ...props }: InputProps & { value: number | undefined; onValue: (n: number | undefined) => void }) {
  const [text, setText] = useState<string | null>(null);
  return (
    <input
      {...props}
      className={cn(cellClass, "text-right")}
      inputMode="decimal"
      value={text ?? (value === undefined ? "" : String(value))}
      onChange={(e) => {
        const t = e.target.value.replace(",", ".");
        if (!/^\d{0,3}(\.\d{0,2})?$/.test(t)) return;
        setText(t);
        const g = parseFloat(t);
        onValue(Number.isFinite(g) ? Math.min(100, g) : undefined);
      }}
      onBlur={() => setText(null)}
    />
  );
}
