import { useCallback, useLayoutEffect, useMemo, useState } from "react";
import type * as React from "react";
import { Skeleton } from "@/components/ui/small";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import type { PageMeta } from "@/lib/paging";
import { cn } from "@/lib/utils";
import { useAuthStore } from "@/stores/auth-store";
import { ListFooter } from "./list-footer";
import { ReadFailedRow } from "./read-failed";
import { RowMenu, type RowAction, type RowMenuState } from "./row-menu";

export interface ListColumn<T> {
  header: string;
  cell: (row: T) => React.ReactNode;
  className?: string;
}

export interface ListTableProps<T> {
  columns: ListColumn<T>[];
  rows: T[] | undefined;
  rowKey: (row: T) => string;
  isLoading: boolean;
  /** The read's failure: shown with its reason instead of rows, never as an empty list. */
  error?: unknown;
  onRetry?: () => void;
  /** Offered in the right-click menu; those the user lacks the permission for are left out. */
  actions?: RowAction<T>[];
  /** Paging footer; a list shown whole has none. */
  meta?: PageMeta;
  onPageChange?: (page: number) => void;
  rowClassName?: (row: T) => string | undefined;
  /** Written as a Performance mark "{name}:rendered" each time a page of rows is on screen. */
  markName?: string;
}

/** The actions a user holding `permissions` is offered. */
export function permittedActions<T>(actions: RowAction<T>[] | undefined, permissions: readonly string[] | undefined): RowAction<T>[] {
  return (actions ?? []).filter((a) => !a.permission || (permissions ?? []).includes(a.permission));
}

export function ListTable<T>({ columns, rows, rowKey, isLoading, error, onRetry, actions, meta, onPageChange, rowClassName, markName }: ListTableProps<T>) {
  const permissions = useAuthStore((s) => s.user?.permissions);
  const allowed = useMemo(() => permittedActions(actions, permissions), [actions, permissions]);
  const [menu, setMenu] = useState<RowMenuState<T> | null>(null);
  const close = useCallback(() => setMenu(null), []);

  useLayoutEffect(() => {
    if (markName && rows && !isLoading) performance.mark(`${markName}:rendered`);
  }, [markName, rows, isLoading]);

  const openMenu = (e: React.MouseEvent, row: T, index: number) => {
    if (!allowed.some((a) => !a.when || a.when(row))) return;
    e.preventDefault();
    setMenu({ row, index, x: e.clientX, y: e.clientY });
  };

  // A failed read with nothing read before it: its reason, and no pager counting "0 halaman".
  const failed = error != null && !rows;
  let body: React.ReactNode;
  if (failed) {
    body = <ReadFailedRow colSpan={columns.length} error={error} onRetry={onRetry} />;
  } else if (isLoading && !rows) {
    body = [0, 1, 2].map((i) => (
      <TableRow key={i}>
        <TableCell colSpan={columns.length}>
          <Skeleton className="h-6 w-full" />
        </TableCell>
      </TableRow>
    ));
  } else if (!rows || rows.length === 0) {
    body = (
      <TableRow>
        <TableCell colSpan={columns.length} className="h-20 text-center text-muted-foreground">
          Tidak ada data.
        </TableCell>
      </TableRow>
    );
  } else {
    body = rows.map((row, index) => {
      const open = menu !== null && menu.index === index;
      return (
        <TableRow
          key={rowKey(row)}
          data-state={open ? "selected" : undefined}
          className={cn(open ? "bg-muted" : rowClassName?.(row), allowed.length > 0 && "cursor-context-menu")}
          onContextMenu={(e) => openMenu(e, row, index)}
        >
          {columns.map((c) => (
            <TableCell key={c.header} className={c.className}>
              {c.cell(row)}
            </TableCell>
          ))}
        </TableRow>
      );
    });
  }

  return (
    <div className="rounded-md border" data-testid="list-table">
      <Table>
        <TableHeader>
          <TableRow>
            {columns.map((c) => (
              <TableHead key={c.header} className={c.className}>
                {c.header}
              </TableHead>
            ))}
          </TableRow>
        </TableHeader>
        <TableBody>{body}</TableBody>
      </Table>
      {meta && onPageChange && !failed && <ListFooter meta={meta} onPageChange={onPageChange} hasActions={allowed.length > 0} />}
      {menu && <RowMenu state={menu} actions={allowed.filter((a) => !a.when || a.when(menu.row))} onClose={close} />}
    </div>
  );
}
