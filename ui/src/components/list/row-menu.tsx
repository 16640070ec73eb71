import { useEffect, useRef } from "react";
import { cn } from "@/lib/utils";

export interface RowAction<T> {
  label: string;
  /** The permission key that offers the action; without one it is always offered. */
  permission?: string;
  variant?: "default" | "destructive";
  /** Offered only on the rows it answers true for (a status that allows it, for example). */
  when?: (row: T) => boolean;
  onSelect: (row: T) => void;
}

/** The open menu: which row, and where the pointer was. */
export interface RowMenuState<T> {
  row: T;
  index: number;
  x: number;
  y: number;
}

/** Actions at the pointer; closes on a click outside it, on any scroll, on Escape and after a choice. */
export function RowMenu<T>({ state, actions, onClose }: { state: RowMenuState<T>; actions: RowAction<T>[]; onClose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const onPointer = (e: MouseEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node)) onClose();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    document.addEventListener("mousedown", onPointer, true);
    window.addEventListener("scroll", onClose, true);
    window.addEventListener("resize", onClose);
    document.addEventListener("keydown", onKey);
    ref.current?.querySelector<HTMLElement>("[role=menuitem]")?.focus();
    return () => {
      document.removeEventListener("mousedown", onPointer, true);
      window.removeEventListener("scroll", onClose, true);
      window.removeEventListener("resize", onClose);
      document.removeEventListener("keydown", onKey);
    };
  }, [onClose]);
  // Kept inside the window when the click was near its right or bottom edge.
  const left = Math.max(0, Math.min(state.x, window.innerWidth - 180));
  const top = Math.max(0, Math.min(state.y, window.innerHeight - 12 - actions.length * 34));
  return (
    <div
      ref={ref}
      role="menu"
      data-testid="row-menu"
      className="fixed z-50 min-w-[9rem] rounded-md border bg-popover p-1 text-popover-foreground shadow-md"
      style={{ left, top }}
      onContextMenu={(e) => e.preventDefault()}
    >
      {actions.map((a) => (
        <button
          key={a.label}
          type="button"
          role="menuitem"
          className={cn(
            "flex w-full cursor-default items-center rounded-sm px-2 py-1.5 text-left text-sm outline-none hover:bg-accent focus:bg-accent",
            a.variant === "destructive" && "text-destructive hover:bg-destructive/10 focus:bg-destructive/10",
          )}
          onClick={() => {
            onClose();
            a.onSelect(state.row);
          }}
        >
          {a.label}
        </button>
      ))}
    </div>
  );
}
