import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { startOfMonth } from "date-fns";
import { useMemo, useState } from "react";
import { ListTable, type ListColumn } from "@/components/list/list-table";
import type { RowAction } from "@/components/list/row-menu";
import { StatusBadge } from "@/components/form/status-badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent } from "@/components/ui/card";
import { DatePicker } from "@/components/ui/date-picker";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { formatCalendarDay, toCalendarDay } from "@/lib/calendar-day";
import { formatCurrency } from "@/lib/format";
import { statusLabels } from "@/lib/status";
import { invoiceKeys, invoiceService, type Invoice, type InvoiceListOptions } from "@/entities/invoice/api";
import { millQueries } from "@/entities/mill/api";
import { InvoiceDetailDialog } from "./invoice-detail-dialog";
import { millText, periodeText } from "./invoice-text";

const ALL = "__all__";
const LIMIT = 10;
const LABELS = statusLabels("invoice");
const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

interface Filters {
  search: string;
  status?: string;
  millId?: string;
  from?: Date;
  to?: Date;
}

const initialFilters = (): Filters => ({ search: "", from: startOfMonth(new Date()), to: new Date() });

const COLUMNS: ListColumn<Invoice>[] = [
  { header: "No Invoice", cell: (i) => <span className="font-semibold">{i.noInvoice || "-"}</span> },
  { header: "Tanggal Invoice", cell: (i) => formatCalendarDay(i.tanggalInvoice), className: "whitespace-nowrap" },
  { header: "Mill", cell: millText },
  { header: "Periode", cell: periodeText, className: "whitespace-nowrap" },
  { header: "Total Tagihan", cell: (i) => <span className="font-semibold">{formatCurrency(num(i.totalTagihan))}</span>, className: "text-right" },
  { header: "Status", cell: (i) => <StatusBadge of="invoice" status={i.status} /> },
];

export function InvoiceListPage() {
  const [filters, setFilters] = useState<Filters>(initialFilters);
  const [page, setPage] = useState(1);
  const [detail, setDetail] = useState<string | null>(null);
  const change = (f: Partial<Filters>) => {
    setFilters((old) => ({ ...old, ...f }));
    setPage(1);
  };
  const params = useMemo<InvoiceListOptions>(
    () => ({
      page,
      limit: LIMIT,
      search: filters.search || undefined,
      status: filters.status,
      millId: filters.millId,
      tanggalFrom: filters.from ? toCalendarDay(filters.from) : undefined,
      tanggalTo: filters.to ? toCalendarDay(filters.to) : undefined,
      sortBy: "tanggalInvoice",
      sortOrder: "desc",
    }),
    [filters, page],
  );
  const list = useQuery({
    queryKey: invoiceKeys.list(params),
    queryFn: async () => {
      try {
        return await invoiceService.getInvoices(params);
      } catch (error) {
        console.error("[INVOICE-QUERY]", error);
        throw error;
      }
    },
    placeholderData: keepPreviousData,
  });
  const mills = useQuery(millQueries.rows({ isActive: true, limit: 100 }));
  const actions: RowAction<Invoice>[] = [{ label: "Detail", onSelect: (i) => setDetail(i.id) }];
  const anySet = filters.search !== "" || !!filters.status || !!filters.millId || !!filters.from || !!filters.to;

  return (
    <div className="space-y-4 p-6" data-testid="invoice-list-page">
      <div>
        <h1 className="text-2xl font-bold tracking-tight">Daftar Invoice</h1>
        <p className="text-sm text-muted-foreground">Kelola dan lihat semua invoice yang telah dibuat</p>
      </div>
      <Card>
        <CardContent className="grid gap-3 pt-6 sm:grid-cols-2 lg:grid-cols-5">
          <div className="grid gap-1.5">
            <Label htmlFor="invoice-search">Search</Label>
            <Input id="invoice-search" placeholder="Cari no invoice..." maxLength={200} value={filters.search} onChange={(e) => change({ search: e.target.value })} />
          </div>
          <div className="grid gap-1.5">
            <Label>Status</Label>
            <Select value={filters.status ?? ALL} onValueChange={(v) => change({ status: v === ALL ? undefined : v })}>
              <SelectTrigger className="w-full" aria-label="Status">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value={ALL}>Semua Status</SelectItem>
                {Object.entries(LABELS).map(([value, label]) => (
                  <SelectItem key={value} value={value}>
                    {label}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          </div>
          <div className="grid gap-1.5">
            <Label>Mill</Label>
            <Select value={filters.millId ?? ALL} onValueChange={(v) => change({ millId: v === ALL ? undefined : v })}>
              <SelectTrigger className="w-full" aria-label="Mill">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value={ALL}>Semua Mill</SelectItem>
                {(mills.data ?? []).map((m) => (
                  <SelectItem key={m.id} value={m.id}>
                    {m.kode} - {m.nama}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          </div>
          <div className="grid gap-1.5">
            <Label>Tanggal Dari</Label>
            <DatePicker value={filters.from} onChange={(from) => change({ from })} placeholder="Pilih tanggal" />
          </div>
          <div className="grid gap-1.5">
            <Label>Tanggal Sampai</Label>
            <DatePicker value={filters.to} onChange={(to) => change({ to })} placeholder="Pilih tanggal" />
          </div>
        </CardContent>
      </Card>
      {anySet && (
        <Button
          variant="outline"
          onClick={() => {
            setFilters(initialFilters());
            setPage(1);
          }}
        >
          Reset Filter
        </Button>
      )}
      <ListTable columns={COLUMNS} rows={list.data?.data} rowKey={(i) => i.id} isLoading={list.isLoading} error={list.error} onRetry={() => void list.refetch()} actions={actions} meta={list.data?.meta ?? { page, limit: LIMIT, total: 0, totalPages: 0 }} onPageChange={setPage} />
      <InvoiceDetailDialog invoiceId={detail} onClose={() => setDetail(null)} />
    </div>
  );
}
