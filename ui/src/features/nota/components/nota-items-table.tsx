import type * as React from "react";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { formatCalendarDay } from "@/lib/calendar-day";
import { formatCurrency, formatNumber } from "@/lib/format";
import { readNumber } from "@/lib/numbers";
import type { NotaItem } from "../api/types";

/** The deliveries of a nota with one action cell per row, as the edit and correction dialogs list them. */
export function NotaItemsTable({
  items,
  action,
  tableTestId,
  rowTestId,
}: {
  items: readonly NotaItem[];
  action: (item: NotaItem) => React.ReactNode;
  tableTestId?: string;
  rowTestId?: string;
}) {
  return (
    <Table data-testid={tableTestId}>
      <TableHeader>
        <TableRow>
          <TableHead>No Reflas</TableHead>
          <TableHead>Tanggal</TableHead>
          <TableHead>Mill</TableHead>
          <TableHead className="text-right">Netto</TableHead>
          <TableHead className="text-right">Nilai</TableHead>
          <TableHead className="w-12" />
        </TableRow>
      </TableHeader>
      <TableBody>
        {items.map((item) => (
          <TableRow key={item.id} data-testid={rowTestId}>
            <TableCell className="font-medium">{item.noReflas || "-"}</TableCell>
            <TableCell>{formatCalendarDay(item.tanggalReflas)}</TableCell>
            <TableCell>{item.millKode || "-"}</TableCell>
            <TableCell className="text-right">{formatNumber(readNumber(item.netto))} kg</TableCell>
            <TableCell className="text-right">{formatCurrency(readNumber(item.jumlah))}</TableCell>
            <TableCell>{action(item)}</TableCell>
          </TableRow>
        ))}
      </TableBody>
    </Table>
  );
}
