import { useNavigate } from "@tanstack/react-router";
import { AlertTriangleIcon } from "lucide-react";
import { useState } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Progress } from "@/components/ui/small";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { formatCurrency, formatDate, formatInteger } from "@/lib/format";
import { progressPercent, type ProgressItem, type RekonsiliasiProgress } from "@/lib/rekonsiliasi-progress";
import { cn } from "@/lib/utils";
import type { MissingPayment } from "../../api/rekonsiliasi-calls";
import { entryOf, filterTableRows, statusOf, tableCounts, type BaItem, type StatusEntry, type StatusMap, type TableFilter } from "../../lib/rekonsiliasi-rules";
import { TotalsBox, type BaTotals } from "./totals";

export interface BaInfo extends BaTotals {
  ptNama?: string | null;
  millKode?: string | null;
  millNama?: string | null;
  periodeAwal?: string | null;
  periodeAkhir?: string | null;
  tanggalTerima?: string | null;
  statusRekonsiliasi?: string | null;
}

/** The wrong-payment screen filtered to one BA. */
export const salahBayarHref = (baId: string) => `/berita-acara/salah-bayar?beritaAcaraId=${encodeURIComponent(baId)}`;
export const millText = (ba: BaInfo) => (ba.millKode && ba.millNama ? `${ba.millKode} - ${ba.millNama}` : ba.millKode || "Multi-mill");
export const periodText = (ba: BaInfo) => `${formatDate(ba.periodeAwal)} - ${formatDate(ba.periodeAkhir)}`;
export const statusBadgeText = (s: unknown) => (s === "selesai" ? "Selesai" : s === "ada_selisih" ? "Ada Selisih" : "Belum");
const kg = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? `${formatInteger(v)} kg` : "-");
const orDash = (v: unknown) => (typeof v === "string" && v !== "" ? v : "-");

const COUNT_BUTTONS: [Exclude<TableFilter, "all">, string, string][] = [
  ["matched", "Match", "bg-green-50 text-green-700 border-green-300"],
  ["not_right", "Salah PT", "bg-orange-50 text-orange-700 border-orange-300"],
  ["not_found", "Not Found", "bg-red-50 text-red-700 border-red-300"],
  ["wrong_date", "Tanggal Beda", "bg-blue-50 text-blue-700 border-blue-300"],
  ["similar", "Mirip", "bg-amber-50 text-amber-700 border-amber-300"],
  ["not_match", "Not Match", "bg-rose-50 text-rose-700 border-rose-300"],
];
const PROGRESS_BADGE: Record<string, string> = { matched: "Match", checking: "Checking...", not_match: "Not Match", not_right: "Salah PT", similar: "Mirip", wrong_date: "Tanggal beda" };
const ROW_TINT: Record<string, string> = {
  matched: "bg-green-50/60",
  not_right: "bg-orange-50/60",
  similar: "bg-amber-50/60",
  wrong_date: "bg-blue-50/60",
  not_match: "bg-rose-50/60",
  checking: "bg-primary/10 animate-pulse",
};

function StatusCell({ item, entry }: { item: BaItem; entry: StatusEntry | undefined }) {
  const s = typeof entry?.status === "string" ? entry.status : "not_found";
  const note = (t: string) => <div className="text-xs text-muted-foreground">{t}</div>;
  switch (s) {
    case "checking":
      return <Badge variant="outline">Checking...</Badge>;
    case "matched":
      return (
        <div>
          <Badge className="bg-green-600">Match</Badge>
          {typeof entry?.reflasNoReflasPrevious === "string" && item.noReflas && note(`Dikoreksi: ${entry.reflasNoReflasPrevious} → ${item.noReflas}`)}
        </div>
      );
    case "not_match":
      return (
        <div>
          <Badge variant="destructive">Not Match (PT & no reflas beda)</Badge>
          {note("Tidak ada kandidat reflas di sistem")}
        </div>
      );
    case "not_right":
      return (
        <div>
          <Badge className="bg-orange-500">Salah PT</Badge>
          {typeof entry?.reflasNoReflas === "string" && note(`No reflas sama tapi reflas di PT lain: ${entry.reflasNoReflas}`)}
        </div>
      );
    case "similar":
      return (
        <div>
          <Badge className="bg-amber-500">Mirip (10 char sama)</Badge>
          {typeof entry?.reflasNoReflas === "string" && note(`10 char depan sama dengan reflas ${entry.reflasNoReflas}`)}
        </div>
      );
    case "wrong_date":
      return (
        <div>
          <Badge className="bg-blue-500">Tanggal beda</Badge>
          {(item.tanggalTimbang || typeof entry?.reflasTanggal === "string") &&
            note(`Tanggal BA ${orDash(item.tanggalTimbang)} ≠ reflas ${orDash(entry?.reflasTanggal)}${typeof entry?.reflasNoReflas === "string" ? ` (${entry.reflasNoReflas})` : ""}`)}
        </div>
      );
    default:
      return <Badge variant="destructive">Not Found</Badge>;
  }
}

/** The table view: the BA's card, the counts that filter, the live progress and every item. */
export function TableView({
  baId,
  ba,
  hasInvoice,
  allMatched,
  items,
  map,
  progress,
  progressItems,
  reconciling,
  filter,
  onFilter,
  missing,
  missingSum,
  shared,
  undoing,
  onLink,
  onUndo,
}: {
  baId: string;
  ba: BaInfo;
  hasInvoice: boolean;
  allMatched: boolean;
  items: BaItem[];
  map: StatusMap;
  progress: RekonsiliasiProgress | null;
  progressItems: ProgressItem[];
  reconciling: boolean;
  filter: TableFilter;
  onFilter: (f: TableFilter) => void;
  missing: MissingPayment[];
  missingSum: number;
  shared: Set<string>;
  undoing: string | null;
  onLink: (item: BaItem, entry: StatusEntry | undefined) => void;
  onUndo: (reflasId: string) => void;
}) {
  const navigate = useNavigate();
  const [search, setSearch] = useState("");
  const counts = tableCounts(items, map);
  const filtered = filterTableRows(items, map, filter, "");
  const rows = filterTableRows(items, map, filter, search);
  const total = typeof ba.totalTagihan === "number" ? ba.totalTagihan : 0;
  const pct = progressPercent(progress);
  const shownProgress = progressItems.filter((p) => filter === "all" || p.status === filter);
  const showSummary = (ba.statusRekonsiliasi && ba.statusRekonsiliasi !== "belum") || reconciling;
  const anyAction = items.some((it) => statusOf(map, it) !== "matched" || (entryOf(map, it)?.reflasNoReflasPrevious && entryOf(map, it)?.reflasId));

  return (
    <div className="space-y-4">
      <div className="grid gap-4 lg:grid-cols-2">
        <Card>
          <CardHeader>
            <CardTitle>Info Berita Acara</CardTitle>
          </CardHeader>
          <CardContent className="space-y-1 text-sm">
            <Info label="PT" value={ba.ptNama || "-"} />
            <Info label="Mill" value={millText(ba)} />
            <Info label="Periode" value={periodText(ba)} />
            <Info label="Terima" value={formatDate(ba.tanggalTerima)} />
            <div className="flex justify-between">
              <span className="text-muted-foreground">Status</span>
              <Badge variant="outline">{statusBadgeText(ba.statusRekonsiliasi)}</Badge>
            </div>
            {hasInvoice && (
              <div className="flex justify-between">
                <span className="text-muted-foreground">Invoice</span>
                <Badge>Sudah Dibuat</Badge>
              </div>
            )}
            <div className="pt-2">
              <TotalsBox ba={ba} />
              {!allMatched && total === 0 && <p className="mt-1 text-xs text-muted-foreground">Total tagihan dihitung setelah semua item BA match (dari reflas: DPP + PPN − PPH).</p>}
            </div>
          </CardContent>
        </Card>
        {showSummary && (
          <Card data-testid="ringkasan">
            <CardHeader>
              <CardTitle className="flex items-center gap-2">
                {reconciling && <span className="size-2 animate-pulse rounded-full bg-primary" />}Ringkasan Rekonsiliasi
              </CardTitle>
              <CardDescription>{reconciling ? progress?.message : "Klik untuk filter tabel di bawah"}</CardDescription>
            </CardHeader>
            <CardContent className="space-y-3">
              <div className="grid grid-cols-3 gap-2">
                {COUNT_BUTTONS.map(([key, label, tone]) => (
                  <button key={key} type="button" onClick={() => onFilter(filter === key ? "all" : key)} className={cn("rounded-md border p-2 text-left", tone, filter === key && "ring-2 ring-primary")}>
                    <div className="text-xs">{label}</div>
                    <div className="text-lg font-bold">{counts[key]}</div>
                  </button>
                ))}
              </div>
              {filter !== "all" && (
                <Button size="sm" variant="ghost" onClick={() => onFilter("all")}>
                  Tampilkan semua
                </Button>
              )}
              {reconciling && (
                <div className="space-y-2">
                  <div className="flex justify-between text-sm">
                    <span>
                      Item {progress?.currentItem ?? 0} dari {progress?.totalItems || 1}
                    </span>
                    <span>{pct}%</span>
                  </div>
                  <Progress value={pct} />
                  {shownProgress.length > 0 && (
                    <div className="max-h-48 overflow-y-auto text-xs">
                      {shownProgress.map((p) => (
                        <div key={p.noReflas} className={cn("flex justify-between gap-2 px-1 py-0.5", ROW_TINT[p.status] ?? "bg-red-50/60")}>
                          <span>{p.noReflas}</span>
                          <span>
                            {kg(p.nettoBA)}
                            {typeof p.nettoSistem === "number" ? ` / ${kg(p.nettoSistem)}` : ""}
                          </span>
                          <span>{PROGRESS_BADGE[p.status] ?? "Not Found"}</span>
                        </div>
                      ))}
                    </div>
                  )}
                </div>
              )}
            </CardContent>
          </Card>
        )}
      </div>

      {missing.length > 0 && (
        <button
          type="button"
          data-testid="salah-bayar-banner"
          className="flex w-full items-center gap-3 rounded-md border border-rose-300 bg-rose-50 p-3 text-left text-sm dark:bg-rose-950/30"
          onClick={() => void navigate({ href: salahBayarHref(baId) })}
        >
          <AlertTriangleIcon className="size-5 text-rose-600" />
          <span>
            <b>{missing.length} reflas tidak masuk BA ini (potensi salah bayar)</b>
            <span className="block">Total {formatCurrency(missingSum)} — perlu di-ACC owner di menu Salah Bayar</span>
          </span>
        </button>
      )}

      <Card>
        <CardHeader>
          <CardTitle>Item Berita Acara</CardTitle>
          <CardDescription>{reconciling ? "Proses rekonsiliasi sedang berjalan..." : filter !== "all" ? `Filter: ${filter.replaceAll("_", " ")}` : "Daftar item BA yang akan direkonsiliasi"}</CardDescription>
        </CardHeader>
        <CardContent>
          <Input placeholder="Cari no. reflas..." value={search} onChange={(e) => setSearch(e.target.value)} className="mb-1 max-w-xs" />
          {search.trim() !== "" && (
            <p className="mb-2 text-xs text-muted-foreground">
              {rows.length} dari {filtered.length} item
            </p>
          )}
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>ID</TableHead>
                <TableHead>No Reflas</TableHead>
                <TableHead>Netto BA (kg)</TableHead>
                <TableHead>Netto Sistem (kg)</TableHead>
                <TableHead>Reflas Match</TableHead>
                <TableHead>Status</TableHead>
                {anyAction && <TableHead>Aksi</TableHead>}
              </TableRow>
            </TableHeader>
            <TableBody>
              {rows.length === 0 ? (
                <TableRow>
                  <TableCell colSpan={anyAction ? 7 : 6} className="text-center text-muted-foreground">
                    Tidak ada item BA
                  </TableCell>
                </TableRow>
              ) : (
                rows.map((item, i) => {
                  const entry = entryOf(map, item);
                  const s = statusOf(map, item) ?? "not_found";
                  const undoId = typeof entry?.reflasId === "string" && typeof entry.reflasNoReflasPrevious === "string" ? entry.reflasId : null;
                  return (
                    <TableRow key={item.id ?? i} className={ROW_TINT[s] ?? "bg-red-50/60"} data-testid="ba-item-row">
                      <TableCell className="font-mono text-xs">{item.id ? item.id.slice(0, 8) : `#${i + 1}`}</TableCell>
                      <TableCell>
                        {item.noReflas || "-"}
                        {item.noReflas && shared.has(item.noReflas) && (
                          <Badge variant="outline" className="ml-1" title="No. reflas ini juga tertagih di BA lain — cek kemungkinan dobel input / salah nomor">
                            di 2 BA
                          </Badge>
                        )}
                      </TableCell>
                      <TableCell>{kg(item.netto)}</TableCell>
                      <TableCell>{kg(entry?.nettoSistem)}</TableCell>
                      <TableCell>
                        {typeof entry?.reflasSupplierNama === "string" ? (
                          <div>
                            {entry.reflasSupplierNama}
                            <div className="text-xs text-muted-foreground">{orDash(entry.reflasTanggal)}</div>
                          </div>
                        ) : (
                          "-"
                        )}
                      </TableCell>
                      <TableCell>
                        <StatusCell item={item} entry={entry} />
                      </TableCell>
                      {anyAction && (
                        <TableCell>
                          {s !== "matched" ? (
                            <Button size="sm" variant="outline" onClick={() => onLink(item, entry)}>
                              Link
                            </Button>
                          ) : undoId ? (
                            <Button size="sm" variant="ghost" disabled={undoing === undoId} onClick={() => onUndo(undoId)}>
                              {undoing === undoId ? "..." : "Batalkan koreksi"}
                            </Button>
                          ) : null}
                        </TableCell>
                      )}
                    </TableRow>
                  );
                })
              )}
            </TableBody>
          </Table>
        </CardContent>
      </Card>
    </div>
  );
}

function Info({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex justify-between gap-2">
      <span className="text-muted-foreground">{label}</span>
      <span className="text-right font-medium">{value}</span>
    </div>
  );
}
