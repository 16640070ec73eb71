import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { ArrowUpDownIcon, FilePlusIcon, ReceiptIcon } from "lucide-react";
import { useCallback, useMemo, useState } from "react";
import type * as React from "react";
import { RowMenu, type RowMenuState } from "@/components/list/row-menu";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { FilterActions } from "@/components/ui/composites";
import { DatePicker } from "@/components/ui/date-picker";
import { Dialog, DialogContent, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { Skeleton } from "@/components/ui/small";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { fromCalendarDay, toCalendarDay } from "@/lib/calendar-day";
import { getErrorMessage } from "@/lib/errors";
import { formatCurrency, formatDate, formatInteger } from "@/lib/format";
import { toast } from "@/lib/toast";
import { cn } from "@/lib/utils";
import { openStandaloneWindow } from "@/lib/windows";
import { clipboard } from "@/shell";
import { beritaAcaraKeys, beritaAcaraService, type BeritaAcara } from "@/entities/berita-acara/api";
import { millQueries } from "@/entities/mill/api";
import type { Mill } from "@/entities/mill/types";
import { perusahaanQueries } from "@/entities/perusahaan/api";
import type { Perusahaan } from "@/entities/perusahaan/types";
import { BaDocumentError, openBaDocument } from "../api/ba-document";
import {
  baDocument,
  fileNameOf,
  footerText,
  millCell,
  paymentStatus,
  paymentStatusLabel,
  periodeText,
  searchById,
  STATUS_REKONSILIASI,
  statusRekonsiliasiLabel,
} from "../lib/ba-list-rules";
import { RIGHTS } from "@/lib/rights";
import { useAuthStore } from "@/stores/auth-store";
import { BuatEfakturDialog } from "./buat-efaktur-dialog";

export interface BaListStart {
  ptId?: string;
  millId?: string;
  periodeFrom?: string;
  periodeTo?: string;
}

interface Filters extends BaListStart {
  statusRekonsiliasi?: string;
}

const PAGE_SIZE = 10;
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const STATUS_ITEMS = Object.entries(STATUS_REKONSILIASI).map(([value, label]) => ({ value, label }));
const STATUS_LOOK: Record<string, string> = {
  belum: "border-slate-300 bg-slate-100 text-slate-700",
  selesai: "border-green-300 bg-green-100 text-green-800",
  ada_selisih: "border-amber-300 bg-amber-100 text-amber-800",
};

function RekonBadge({ status }: { status: string | null | undefined }) {
  return (
    <Badge variant="outline" data-status={status ?? undefined} className={cn(status ? STATUS_LOOK[status] : undefined)}>
      {statusRekonsiliasiLabel(status)}
    </Badge>
  );
}

function PaymentCell({ row }: { row: BeritaAcara }) {
  const s = paymentStatus(row);
  return (
    <div data-testid="ba-payment">
      <span className={cn("font-medium", s.kind === "lunas" && "text-green-700", s.kind === "sebagian" && "text-amber-700", s.kind === "belum" && "text-muted-foreground")}>
        {paymentStatusLabel(s)}
      </span>
      {s.kind === "sebagian" && <div className="text-xs text-muted-foreground">{s.detail}</div>}
    </div>
  );
}

async function copyId(id: string) {
  try {
    await clipboard.writeText(id);
    toast.success(`ID BA disalin: ${id}`);
  } catch {
    toast.error("Gagal menyalin ID");
  }
}

// The first four columns stay in view when the table scrolls sideways.
const PIN = ["left-0 w-12 min-w-12", "left-12 w-24 min-w-24", "left-36 w-40 min-w-40", "left-76 w-24 min-w-24"];
const pinned = (i: number) => cn("sticky z-10 bg-background", PIN[i]);

export function BeritaAcaraListPage({ start = {} }: { start?: BaListStart }) {
  const navigate = useNavigate();
  const [filters, setFilters] = useState<Filters>(start);
  const [search, setSearch] = useState("");
  const [pageIndex, setPageIndex] = useState(0);
  const [ascending, setAscending] = useState<boolean | null>(null);
  const [menu, setMenu] = useState<RowMenuState<BeritaAcara> | null>(null);
  const [preview, setPreview] = useState<{ name: string; url: string } | null>(null);
  const [efakturOpen, setEfakturOpen] = useState(false);
  const efakturAllowed = useAuthStore((s) => s.hasPermission(RIGHTS.ba.reconcile));
  const closeMenu = useCallback(() => setMenu(null), []);

  const listFilters = useMemo(() => ({ ...filters, limit: 500, withItems: false }), [filters]);
  const list = useQuery({
    queryKey: beritaAcaraKeys.list(listFilters),
    queryFn: () => beritaAcaraService.getBeritaAcaras(listFilters),
    placeholderData: keepPreviousData,
  });
  const pts = useQuery(perusahaanQueries.page({ isActive: true, limit: 100 }));
  const mills = useQuery(millQueries.rows({ isActive: true, limit: 100 }));

  const rows = useMemo(() => {
    const found = searchById(list.data?.data ?? [], search);
    if (ascending === null) return found;
    const key = (r: BeritaAcara) => r.periodeAwal ?? "";
    return [...found].sort((a, b) => (ascending ? 1 : -1) * key(a).localeCompare(key(b)));
  }, [list.data, search, ascending]);
  const pages = Math.ceil(rows.length / PAGE_SIZE);
  const shown = rows.slice(pageIndex * PAGE_SIZE, (pageIndex + 1) * PAGE_SIZE);

  const change = (patch: Partial<Filters>) => {
    setFilters((f) => ({ ...f, ...patch }));
    setPageIndex(0);
  };
  const reset = () => {
    setFilters({});
    setSearch("");
    setPageIndex(0);
  };

  const openDocument = async (address: string) => {
    try {
      const r = await openBaDocument(address);
      if (r.kind === "preview") setPreview({ name: r.name, url: r.url });
    } catch (error) {
      toast.error(error instanceof BaDocumentError ? error.message : "Gagal membuka file");
    }
  };
  const closePreview = () => {
    if (preview) URL.revokeObjectURL(preview.url);
    setPreview(null);
  };

  const openDetail = (row: BeritaAcara) => {
    const path = `/berita-acara/rekonsiliasi/${encodeURIComponent(row.id)}`;
    const title = `Rekonsiliasi BA ${row.id.slice(0, 8)} - CV. ORVI VARLO`;
    const inPlace = () => void navigate({ href: path });
    try {
      openStandaloneWindow(path, {}, { title, width: 1100, height: 820 }).created.catch((error: unknown) => {
        console.error("[BA-LIST] window failed:", getErrorMessage(error));
        inPlace();
      });
    } catch {
      inPlace();
    }
  };

  const columns: { header: React.ReactNode; key: string; className?: string; cell: (r: BeritaAcara, i: number) => React.ReactNode }[] = [
    { key: "no", header: "No", cell: (_r, i) => pageIndex * PAGE_SIZE + i + 1 },
    {
      key: "id",
      header: "ID BA",
      cell: (r) =>
        r.id ? (
          <button type="button" className="font-mono text-xs underline-offset-2 hover:underline" title={`Klik untuk salin ID lengkap:\n${r.id}`} onClick={() => void copyId(r.id)}>
            {r.id.slice(0, 8)}
          </button>
        ) : (
          "—"
        ),
    },
    { key: "pt", header: "PT", cell: (r) => r.ptNama || "-" },
    {
      key: "mill",
      header: "Mill",
      cell: (r) => {
        const m = millCell(r);
        return <span title={m.title}>{m.text}</span>;
      },
    },
    {
      key: "periode",
      header: (
        <button type="button" className="inline-flex items-center gap-1" onClick={() => setAscending((a) => (a === null ? true : !a))}>
          Periode <ArrowUpDownIcon className="size-3" />
        </button>
      ),
      cell: (r) => <span className="whitespace-nowrap">{periodeText(r)}</span>,
    },
    { key: "terima", header: "Terima", cell: (r) => <span className="whitespace-nowrap">{formatDate(r.tanggalTerima ?? null)}</span> },
    { key: "totalReflas", header: "Total Reflas", className: "text-right", cell: (r) => num(r.totalReflas) },
    { key: "totalNetto", header: "Total Netto", className: "text-right", cell: (r) => <span className="whitespace-nowrap">{formatInteger(num(r.totalNetto))} kg</span> },
    { key: "dpp", header: "DPP", className: "text-right", cell: (r) => formatCurrency(num(r.dpp)) },
    { key: "ppn", header: "PPN", className: "text-right", cell: (r) => formatCurrency(num(r.ppn)) },
    { key: "pph", header: "PPH", className: "text-right", cell: (r) => formatCurrency(num(r.pph)) },
    { key: "tagihan", header: "Total Tagihan", className: "text-right", cell: (r) => formatCurrency(num(r.totalTagihan)) },
    { key: "rekon", header: "Status Rekonsiliasi", cell: (r) => <RekonBadge status={r.statusRekonsiliasi} /> },
    { key: "bayar", header: "Status Bayar", cell: (r) => <PaymentCell row={r} /> },
    { key: "invoice", header: "Invoice", cell: (r) => (r.invoiceId || r.invoice ? "Sudah Dibuat" : "Belum") },
    { key: "noInvoice", header: "No. Invoice", cell: (r) => r.invoice?.noInvoice || "—" },
    { key: "djp", header: "No. Faktur DJP", cell: (r) => r.invoice?.fakturPajak?.noFakturPajakDjp || "—" },
    {
      key: "efaktur",
      header: "Tgl e-Faktur",
      cell: (r) => (r.invoice?.fakturPajak?.eFakturTanggal ? formatDate(r.invoice.fakturPajak.eFakturTanggal) : "—"),
    },
    {
      key: "file",
      header: "File BA",
      cell: (r) => {
        const address = baDocument(r);
        if (!address) return "—";
        return (
          <Button variant="link" size="sm" className="h-auto p-0" onClick={() => void openDocument(address)}>
            {fileNameOf(address)}
          </Button>
        );
      },
    },
  ];

  let body: React.ReactNode;
  if (list.isLoading) {
    body = [0, 1, 2, 3, 4].map((i) => (
      <TableRow key={i}>
        <TableCell colSpan={columns.length}>
          <Skeleton className="h-6 w-full" />
        </TableCell>
      </TableRow>
    ));
  } else if (shown.length === 0) {
    body = (
      <TableRow>
        <TableCell colSpan={columns.length} className="h-20 text-center text-muted-foreground">
          {list.isError ? getErrorMessage(list.error, "Gagal memuat daftar BA") : "Tidak ada data"}
        </TableCell>
      </TableRow>
    );
  } else {
    body = shown.map((r, i) => {
      const open = menu?.row.id === r.id;
      return (
        <TableRow
          key={r.id}
          data-state={open ? "selected" : undefined}
          className={cn("cursor-context-menu", open && "bg-muted")}
          onContextMenu={(e) => {
            e.preventDefault();
            setMenu({ row: r, index: i, x: e.clientX, y: e.clientY });
          }}
        >
          {columns.map((c, ci) => (
            <TableCell key={c.key} className={cn(c.className, ci < 4 && pinned(ci), ci < 4 && open && "bg-muted")}>
              {c.cell(r, i)}
            </TableCell>
          ))}
        </TableRow>
      );
    });
  }

  return (
    <div className="space-y-4" data-testid="ba-list-page">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-bold tracking-tight">Daftar Berita Acara</h1>
          <p className="text-sm text-muted-foreground">Kelola dan lihat semua berita acara yang telah diinput</p>
        </div>
        <div className="flex gap-2">
          {efakturAllowed && (
            <Button variant="outline" onClick={() => setEfakturOpen(true)}>
              <ReceiptIcon />
              Buat e-Faktur
            </Button>
          )}
          <Button onClick={() => void navigate({ href: "/berita-acara/input" })}>
            <FilePlusIcon />
            Input BA Baru
          </Button>
        </div>
      </div>

      <div className="flex flex-wrap items-center gap-2 text-sm text-muted-foreground" data-testid="ba-legend">
        <span className="font-medium text-foreground">Status Rekonsiliasi:</span>
        <RekonBadge status="belum" /> <span>belum dijalankan rekonsiliasi ·</span>
        <RekonBadge status="selesai" /> <span>semua item BA matched dgn reflas ·</span>
        <RekonBadge status="ada_selisih" /> <span>ada item similar / not_found, butuh review manual via Rekonsiliasi.</span>
      </div>

      <div className="grid gap-3 rounded-md border p-3 sm:grid-cols-2 lg:grid-cols-3">
        <div className="grid gap-1.5">
          <Label htmlFor="ba-search">Cari ID BA</Label>
          <Input
            id="ba-search"
            placeholder="Tempel / ketik ID BA..."
            value={search}
            onChange={(e) => {
              setSearch(e.target.value);
              setPageIndex(0);
            }}
          />
        </div>
        <SearchableSelect<Perusahaan>
          label="PT"
          items={pts.data?.data ?? []}
          value={filters.ptId}
          onSelect={(ptId) => change({ ptId })}
          placeholder="Pilih PT"
          searchPlaceholder="Cari PT..."
          allLabel="Semua PT"
          itemKey={(p) => p.id}
          itemLabel={(p) => p.nama}
        />
        <SearchableSelect<Mill>
          label="Mill (opsional)"
          items={mills.data ?? []}
          value={filters.millId}
          onSelect={(millId) => change({ millId })}
          placeholder="Pilih Mill"
          searchPlaceholder="Cari mill..."
          allLabel="Semua Mill"
          itemKey={(m) => m.id}
          itemLabel={(m) => `${m.kode} - ${m.nama}`}
          itemSearchValue={(m) => `${m.kode} ${m.nama}`}
        />
        <div className="grid gap-1.5">
          <Label>Periode Dari</Label>
          <DatePicker value={fromCalendarDay(filters.periodeFrom)} onChange={(d) => change({ periodeFrom: d ? toCalendarDay(d) : undefined })} />
        </div>
        <div className="grid gap-1.5">
          <Label>Periode Sampai</Label>
          <DatePicker value={fromCalendarDay(filters.periodeTo)} onChange={(d) => change({ periodeTo: d ? toCalendarDay(d) : undefined })} />
        </div>
        <SearchableSelect<{ value: string; label: string }>
          label="Status Rekonsiliasi"
          items={STATUS_ITEMS}
          value={filters.statusRekonsiliasi}
          onSelect={(statusRekonsiliasi) => change({ statusRekonsiliasi })}
          placeholder="Pilih Status"
          searchPlaceholder="Cari status..."
          allLabel="Semua Status"
          itemKey={(s) => s.value}
          itemLabel={(s) => s.label}
        />
      </div>
      <FilterActions onRefresh={() => void list.refetch()} isRefreshing={list.isFetching} onReset={reset} />

      <div className="rounded-md border">
        <div className="overflow-x-auto">
          <Table data-testid="ba-table">
            <TableHeader>
              <TableRow>
                {columns.map((c, ci) => (
                  <TableHead key={c.key} className={cn("whitespace-nowrap", c.className, ci < 4 && pinned(ci))}>
                    {c.header}
                  </TableHead>
                ))}
              </TableRow>
            </TableHeader>
            <TableBody>{body}</TableBody>
          </Table>
        </div>
        <div className="flex flex-wrap items-center justify-between gap-2 border-t px-2 py-3" data-testid="ba-footer">
          <p className="text-sm text-muted-foreground">
            {footerText(pageIndex, pages, rows.length)}
            <span> · Klik kanan pada baris untuk aksi</span>
          </p>
          <div className="flex gap-2">
            <Button variant="outline" size="sm" disabled={pageIndex <= 0} onClick={() => setPageIndex((p) => p - 1)}>
              Sebelumnya
            </Button>
            <Button variant="outline" size="sm" disabled={pageIndex + 1 >= pages} onClick={() => setPageIndex((p) => p + 1)}>
              Selanjutnya
            </Button>
          </div>
        </div>
      </div>

      {menu && <RowMenu state={menu} actions={[{ label: "Detail (jendela baru)", onSelect: openDetail }]} onClose={closeMenu} />}

      <Dialog open={preview !== null} onOpenChange={(o) => !o && closePreview()}>
        <DialogContent className="sm:max-w-4xl">
          <DialogHeader>
            <DialogTitle>{preview?.name || "Preview File BA"}</DialogTitle>
          </DialogHeader>
          {preview ? <img src={preview.url} alt={preview.name} className="max-h-[70vh] w-full object-contain" /> : <p>Tidak ada file untuk dipreview.</p>}
        </DialogContent>
      </Dialog>

      <BuatEfakturDialog
        open={efakturOpen}
        onOpenChange={setEfakturOpen}
        filters={{ ptId: filters.ptId, millId: filters.millId, periodeFrom: filters.periodeFrom, periodeTo: filters.periodeTo }}
      />
    </div>
  );
}
