import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useRouter } from "@tanstack/react-router";
import { ArrowLeftIcon, CameraIcon, Loader2Icon, PlusIcon, RotateCcwIcon, SaveIcon, Trash2Icon } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import type * as React from "react";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "@/components/ui/alert-dialog";
import { ConfirmDeleteDialog } from "@/components/list/confirm-dialog";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { InfoPopover } from "@/components/ui/composites";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { useActionKeys } from "@/lib/action-key";
import { toCalendarDay } from "@/lib/calendar-day";
import { getErrorMessage } from "@/lib/errors";
import { formatNumber } from "@/lib/format";
import { setLocalAction } from "@/lib/local-actions";
import { toast } from "@/lib/toast";
import { cn } from "@/lib/utils";
import { useAuthStore } from "@/stores/auth-store";
import { millQueries } from "@/entities/mill/api";
import { notaKeys } from "@/entities/nota/keys";
import { reflasKeys } from "@/entities/reflas/api";
import { supplierQueries } from "@/entities/supplier/api";
import type { Supplier } from "@/entities/supplier/types";
import { createdId, createNotaOf, fetchRowPrice, isNumberTaken, saveGroups, type NotaPotongan } from "../../api/bulk-calls";
import { uploadPhoto } from "../../api/reflas-edit-calls";
import {
  checkSave,
  DEFAULT_GRADING,
  DRAFT_KEY,
  emptyGrid,
  emptyRow,
  groupRequests,
  holdsTypedInput,
  priceErrorText,
  priceKey,
  readDraft,
  rowFigures,
  rowPriceFor,
  type BulkRow,
  type RowPrice,
} from "../../lib/bulk-rows";
import { cellClass, cellId, DateCell, GradingCell, MillCell, WholeCell } from "./bulk-cells";
import { BulkNotaDialog, BulkPhotoDialog, type BulkNotaSources, type RowPhoto } from "./bulk-dialogs";
import { refreshAfterWrite } from "@/lib/write-refresh";

// A row on screen: the typed fields and a key of its own, so that a row's photo and duplicate
// mark move with it when a row above is removed.
interface GridRow extends BulkRow {
  key: string;
}

let nextKey = 0;
const keyed = (r: BulkRow): GridRow => ({ ...r, key: `row-${++nextKey}` });
const unkeyed = (r: GridRow): BulkRow => {
  const copy: Partial<GridRow> = { ...r };
  delete copy.key;
  return copy as BulkRow;
};
function without<T>(m: Record<string, T>, key: string): Record<string, T> {
  const copy = { ...m };
  delete copy[key];
  return copy;
}

const COLS = 10; // the cells the keyboard moves between: date … kind
const HELP = [
  { label: "Apa ini", body: "Input banyak reflas sekaligus dalam satu supplier — cara tercepat catat hasil bongkar/timbang TBS harian." },
  { label: "Cara pakai", body: "Pilih supplier & mill, tambah baris per reflas (berat, foto, dll), lalu simpan sekaligus." },
  { label: "Tips", body: "Bisa dipakai offline — data tersimpan lokal dan otomatis tersinkron saat online kembali." },
];
const HINTS: [string, string][] = [
  ["Enter", " pindah cell kanan"],
  ["← ↑ → ↓", " navigasi antar cell"],
  ["↓ / ketik", " buka dropdown Mill"],
  ["Esc", " tutup dropdown"],
  ["Shift+Enter", " simpan semua"],
];

function startState(): { rows: GridRow[]; supplierId: string } {
  let stored: string | null = null;
  try {
    stored = localStorage.getItem(DRAFT_KEY);
  } catch (error) {
    console.error("[BULK-REFLAS] draft not readable:", error);
  }
  const draft = readDraft(stored);
  return draft ? { rows: draft.rows.map(keyed), supplierId: draft.sharedSupplierId } : { rows: emptyGrid().map(keyed), supplierId: "" };
}

function focusCell(row: number, col: number): boolean {
  const el = document.querySelector<HTMLElement>(`[data-cell="${cellId(row, col)}"]`);
  if (!el || (el as HTMLInputElement).disabled) return false;
  el.focus();
  return true;
}

export function BulkReflasInputPage({ sources }: { sources: BulkNotaSources }) {
  const router = useRouter();
  const client = useQueryClient();
  const userId = useAuthStore((s) => s.user?.id ?? "");
  const notaKeysOfAction = useActionKeys();
  const [start] = useState(startState);
  const [rows, setRows] = useState<GridRow[]>(start.rows);
  const [supplierId, setSupplierId] = useState(start.supplierId);
  const [photos, setPhotos] = useState<Record<string, RowPhoto>>({});
  const [duplicates, setDuplicates] = useState<Record<string, boolean>>({});
  const [prices, setPrices] = useState<Record<string, RowPrice>>({});
  const [priceErrors, setPriceErrors] = useState<Record<string, string>>({});
  const asked = useRef(new Set<string>());
  const [withNota, setWithNota] = useState(false);
  const [potongan, setPotongan] = useState<NotaPotongan[]>([]);
  const [notaDialog, setNotaDialog] = useState(false);
  const [photoRow, setPhotoRow] = useState<string | null>(null);
  const [confirmReset, setConfirmReset] = useState(false);
  const [toRemove, setToRemove] = useState<{ key: string; index: number; noReflas: string } | null>(null);
  const [busy, setBusy] = useState(false);

  const mills = useQuery(millQueries.rows({ isActive: true, limit: 100 }));
  const suppliers = useQuery(supplierQueries.active(100));

  // Every change of the typed grid is kept; photos, prices and deductions are not.
  useEffect(() => {
    try {
      localStorage.setItem(DRAFT_KEY, JSON.stringify({ rows: rows.map(unkeyed), sharedSupplierId: supplierId }));
    } catch (error) {
      console.error("[BULK-REFLAS] draft not saved:", error);
    }
  }, [rows, supplierId]);

  // One price request per mill and day for the life of the page; a failure may be asked again
  // once the row's mill or date is set anew.
  const askPrice = useCallback((millId: string, tanggal: string) => {
    if (!millId || !tanggal) return;
    const key = priceKey(millId, tanggal);
    if (asked.current.has(key)) return;
    asked.current.add(key);
    fetchRowPrice(millId, tanggal).then(
      (p) => {
        setPrices((m) => ({ ...m, [key]: p }));
        setPriceErrors((m) => without(m, key));
      },
      (error: unknown) => {
        asked.current.delete(key);
        setPriceErrors((m) => ({ ...m, [key]: priceErrorText(error) }));
      },
    );
  }, []);

  const millsArrived = mills.data !== undefined;
  useEffect(() => {
    if (!millsArrived) return;
    for (const r of start.rows) askPrice(r.millId, r.tanggalReflas);
  }, [millsArrived, start.rows, askPrice]);

  useEffect(
    () => () => {
      for (const p of Object.values(photos)) URL.revokeObjectURL(p.url);
    },
    // Object addresses are freed when the page goes; single ones when replaced.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  const priceOf = (r: BulkRow) => (r.millId && r.tanggalReflas ? prices[priceKey(r.millId, r.tanggalReflas)] : undefined);
  const priceErrorOf = (r: BulkRow) => (r.millId && r.tanggalReflas ? priceErrors[priceKey(r.millId, r.tanggalReflas)] : undefined);

  const update = (key: string, patch: Partial<BulkRow>) => {
    setRows((all) => all.map((r) => (r.key === key ? { ...r, ...patch } : r)));
    if (patch.millId !== undefined || patch.tanggalReflas !== undefined) {
      const r = rows.find((x) => x.key === key);
      if (r) askPrice(patch.millId ?? r.millId, patch.tanggalReflas ?? r.tanggalReflas);
    }
  };

  const setPhoto = (key: string, file: File | null) => {
    const url = file ? URL.createObjectURL(file) : null;
    setPhotos((all) => {
      const old = all[key];
      if (old) URL.revokeObjectURL(old.url);
      const rest = without(all, key);
      return file && url ? { ...rest, [key]: { file, url } } : rest;
    });
  };

  const checkNumber = async (key: string) => {
    const r = rows.find((x) => x.key === key);
    const no = r?.noReflas.trim() ?? "";
    if (!r || no === "") {
      setDuplicates((m) => without(m, key));
      return;
    }
    const inGrid = rows.some((x) => x.key !== key && x.noReflas.trim() === no);
    const taken = inGrid || (await isNumberTaken(no));
    setDuplicates((m) => ({ ...m, [key]: taken }));
  };

  const addRow = () => {
    const last = rows[rows.length - 1];
    setRows((all) => [...all, keyed({ ...emptyRow(), tanggalReflas: last?.tanggalReflas ?? "", millId: last?.millId ?? "" })]);
  };
  const clearRow = (key: string) => {
    setRows((all) => all.map((r) => (r.key === key ? { ...emptyRow(), key } : r)));
    setPhoto(key, null);
    setDuplicates((m) => without(m, key));
  };
  const removeRow = (key: string) => {
    setRows((all) => (all.length <= 1 ? all : all.filter((r) => r.key !== key)));
    setPhoto(key, null);
  };
  // A row holding what the user typed (or a photo) goes only after a yes; an empty one at once.
  const askRemoveRow = (r: GridRow, index: number) => {
    if (holdsTypedInput(r) || photos[r.key]) setToRemove({ key: r.key, index, noReflas: r.noReflas });
    else removeRow(r.key);
  };
  const resetAll = () => {
    try {
      localStorage.removeItem(DRAFT_KEY);
    } catch (error) {
      console.error("[BULK-REFLAS] draft not cleared:", error);
    }
    for (const p of Object.values(photos)) URL.revokeObjectURL(p.url);
    setPhotos({});
    setDuplicates({});
    setRows(emptyGrid().map(keyed));
    setSupplierId("");
    setPotongan([]);
  };

  const save = async (makeNota: boolean) => {
    const plain = rows.map(unkeyed);
    const check = checkSave(supplierId, plain, {
      hasPhoto: (i) => !!photos[rows[i]?.key ?? ""],
      hasPrice: (i) => priceOf(plain[i] ?? emptyRow()) !== undefined,
    });
    if ("refused" in check) {
      toast.error(check.refused.title, check.refused.description ? { description: check.refused.description } : undefined);
      return;
    }
    setBusy(true);
    try {
      // Every photo first: a failed one saves nothing, and the chosen photos stay for the next try.
      const uploads = await Promise.allSettled(
        check.complete.map((i) => {
          const r = rows[i] as GridRow;
          return uploadPhoto((photos[r.key] as RowPhoto).file, r.tanggalReflas);
        }),
      );
      const failed = uploads.flatMap((u, j) => (u.status === "rejected" ? [{ row: (check.complete[j] ?? 0) + 1, reason: u.reason as unknown }] : []));
      if (failed.length > 0) {
        toast.error(`Upload foto gagal — baris ${failed.map((f) => f.row).join(", ")}`, {
          description: `${getErrorMessage(failed[0]?.reason, "Upload gagal")}. Tidak ada reflas yang disimpan — coba lagi.`,
        });
        return;
      }
      const urls = new Map(check.complete.map((i, j) => [i, (uploads[j] as PromiseFulfilledResult<string>).value]));
      const groups = groupRequests(supplierId, plain, check.complete, (i) => urls.get(i) ?? null);
      const outcome = await saveGroups(groups);

      for (const r of outcome.created) {
        const id = createdId(r);
        if (id) setLocalAction("reflas_created", id);
      }
      if (outcome.created.length > 0) toast.success(`${outcome.created.length} reflas berhasil dibuat`);
      if (outcome.queued > 0)
        toast.info(`${outcome.queued} reflas tersimpan offline`, {
          description: "Akan otomatis terkirim ke server saat koneksi kembali. Data muncul di Daftar Reflas setelah sinkron.",
        });
      if (outcome.errors.length > 0)
        toast.error(`${outcome.errors.length} gagal`, {
          description: (
            <ul>
              {outcome.errors.map((e, i) => (
                <li key={i}>
                  {e.noReflas}: {e.message}
                </li>
              ))}
            </ul>
          ),
        });
      void refreshAfterWrite(client, [reflasKeys.all]);

      if (makeNota && outcome.queued > 0)
        toast.info("Nota tidak dibuat otomatis saat offline", { description: "Buat nota setelah reflas tersinkron ke server." });
      if (makeNota && outcome.created.length > 0 && outcome.errors.length === 0) {
        const request = { tanggalNota: toCalendarDay(new Date()), supplierId, created: outcome.created, potongan, createdBy: userId };
        try {
          const nota = await createNotaOf(request, notaKeysOfAction.keyFor(request));
          notaKeysOfAction.settle();
          if (nota.id) {
            setLocalAction("nota_created", nota.id);
            setLocalAction("nota_status_changed", nota.id);
          }
          void refreshAfterWrite(client, [notaKeys.lists]);
          toast.success(`Nota ${nota.noNota} berhasil dibuat dari ${outcome.created.length} reflas`);
        } catch (error) {
          notaKeysOfAction.settle(error);
          toast.error("Reflas tersimpan, tapi gagal buat Nota", { description: getErrorMessage(error, "") });
        }
      }
      if (outcome.errors.length === 0) resetAll();
    } catch (error) {
      toast.error("Gagal bulk create reflas", { description: getErrorMessage(error, "") });
    } finally {
      setBusy(false);
    }
  };

  const pressSave = () => {
    if (busy) return;
    if (withNota) setNotaDialog(true);
    else void save(false);
  };

  // Enter moves right (then to the next row), the arrows move between cells, Shift+Enter saves.
  const onGridKey = (e: React.KeyboardEvent) => {
    const cell = (e.target as HTMLElement).closest<HTMLElement>("[data-cell]")?.dataset.cell;
    if (e.key === "Enter" && e.shiftKey) {
      e.preventDefault();
      pressSave();
      return;
    }
    if (!cell) return;
    const [r, c] = cell.split("-").map(Number) as [number, number];
    const input = e.target instanceof HTMLInputElement ? e.target : null;
    const atStart = !input || (input.selectionStart ?? 0) === 0;
    const atEnd = !input || (input.selectionEnd ?? 0) >= input.value.length;
    const move = (dr: number, dc: number) => {
      e.preventDefault();
      let row = r;
      let col = c;
      for (let step = 0; step < COLS * 2; step++) {
        col += dc;
        row += dr;
        if (col >= COLS) {
          col = 0;
          row += 1;
        } else if (col < 0) {
          col = COLS - 1;
          row -= 1;
        }
        if (row < 0 || row >= rows.length) return;
        if (focusCell(row, col)) return;
        if (dr !== 0) return;
      }
    };
    if (e.key === "Enter") move(0, 1);
    else if (e.key === "ArrowDown") move(1, 0);
    else if (e.key === "ArrowUp") move(-1, 0);
    else if (e.key === "ArrowRight" && atEnd) move(0, 1);
    else if (e.key === "ArrowLeft" && atStart) move(0, -1);
  };

  const figures = rows.map((r) => rowFigures(r, priceOf(r)));
  const total = figures.reduce((s, f) => s + (f?.nilaiReflas ?? 0), 0);
  const photoFor = photoRow ? rows.findIndex((r) => r.key === photoRow) : -1;

  return (
    <div className="space-y-4 p-6" data-testid="bulk-reflas-page">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="flex items-start gap-2">
          <Button variant="ghost" size="icon" aria-label="Kembali" onClick={() => router.history.push("/reflas")}>
            <ArrowLeftIcon />
          </Button>
          <div>
            <div className="flex items-center gap-1">
              <h1 className="text-2xl font-bold tracking-tight">Bulk Input Reflas</h1>
              <InfoPopover title="Tentang Input Reflas" sections={HELP} align="start" />
            </div>
            <p className="text-sm text-muted-foreground">Input banyak reflas sekaligus per supplier</p>
          </div>
        </div>
      </div>

      <div className="flex flex-wrap items-end gap-4 rounded-md border p-3">
        <div className="w-72">
          <SearchableSelect<Supplier>
            label="Supplier"
            items={suppliers.data ?? []}
            value={supplierId}
            onSelect={(id) => setSupplierId(id ?? "")}
            placeholder="Pilih supplier..."
            searchPlaceholder="Cari relasi..."
            emptyMessage="Tidak ditemukan"
            itemKey={(s) => s.id}
            itemLabel={(s) => s.nama}
          />
        </div>
        {!supplierId && <span className="pb-2 text-sm text-destructive">— wajib dipilih sebelum simpan</span>}
      </div>

      <div className="overflow-x-auto rounded-md border" onKeyDown={onGridKey}>
        <table className="w-full min-w-[1400px] text-sm" data-testid="bulk-grid">
          <thead className="bg-muted/50 text-xs">
            <tr>
              {["No", "Tanggal", "Supir", "No Seri", "PKS/Mill", "Bruto / B.Mentah", "Grad% / B.Masak", "Grad Kg", "Netto", "Harga", "Jumlah", "Foto", "Insentif", "Metode", "Jenis", ""].map(
                (h, i) => (
                  <th key={i} className="border-b px-1.5 py-2 text-left font-medium whitespace-nowrap">
                    {h}
                  </th>
                ),
              )}
            </tr>
          </thead>
          <tbody>
            {rows.map((r, i) => {
              const f = figures[i];
              const p = priceOf(r);
              const priceError = priceErrorOf(r);
              const noMill = !r.millId;
              const manual = r.metode === "manual";
              const photo = photos[r.key];
              const cell = (col: number) => ({ "data-cell": cellId(i, col) });
              return (
                <tr
                  key={r.key}
                  className={cn("border-b align-top", duplicates[r.key] && "outline-2 -outline-offset-2 outline-destructive")}
                  data-testid="bulk-row"
                  onPaste={(e) => {
                    const file = [...e.clipboardData.files].find((x) => x.type.startsWith("image/"));
                    if (!file) return;
                    e.preventDefault();
                    setPhoto(r.key, file);
                    toast.success("Foto berhasil dipaste");
                  }}
                >
                  <td className="px-1.5 py-1 text-muted-foreground">{i + 1}</td>
                  <td className="w-28 py-0.5">
                    <DateCell {...cell(0)} aria-label={`Tanggal baris ${i + 1}`} value={r.tanggalReflas} onDay={(d) => update(r.key, { tanggalReflas: d })} />
                  </td>
                  <td className="w-32 py-0.5">
                    <input {...cell(1)} aria-label={`Supir baris ${i + 1}`} className={cellClass} value={r.supir} onChange={(e) => update(r.key, { supir: e.target.value.toUpperCase().slice(0, 100) })} />
                  </td>
                  <td className="w-32 py-0.5">
                    <input
                      {...cell(2)}
                      aria-label={`No Seri baris ${i + 1}`}
                      className={cellClass}
                      value={r.noReflas}
                      onChange={(e) => update(r.key, { noReflas: e.target.value.toUpperCase().replace(/\s+/g, "").slice(0, 100) })}
                      onBlur={() => void checkNumber(r.key)}
                    />
                    {duplicates[r.key] && <p className="px-1 text-[11px] text-destructive">Sudah pernah diinput!</p>}
                  </td>
                  <td className="w-28 py-0.5">
                    <MillCell
                      {...cell(3)}
                      aria-label={`Mill baris ${i + 1}`}
                      mills={mills.data ?? []}
                      value={r.millId}
                      onMill={(millId) => update(r.key, { millId })}
                      onChosen={() => setTimeout(() => focusCell(i, 4), 0)}
                    />
                    {priceError && <p className="px-1 text-[11px] text-destructive">{priceError}</p>}
                  </td>
                  <td className="w-24 py-0.5">
                    {manual ? (
                      <WholeCell {...cell(4)} aria-label={`Berat mentah baris ${i + 1}`} disabled={noMill} placeholder={noMill ? "Pilih Mill dulu" : "B.Mentah"} value={r.beratMentah} onValue={(n) => update(r.key, { beratMentah: n ?? 0 })} />
                    ) : (
                      <WholeCell {...cell(4)} aria-label={`Bruto baris ${i + 1}`} disabled={noMill} placeholder={noMill ? "Pilih Mill dulu" : "Bruto"} value={r.bruto} onValue={(n) => update(r.key, { bruto: n })} />
                    )}
                  </td>
                  <td className="w-24 py-0.5">
                    {manual ? (
                      <WholeCell {...cell(5)} aria-label={`Berat masak baris ${i + 1}`} disabled={noMill} placeholder={noMill ? "Pilih Mill dulu" : "B.Masak"} value={r.beratMasak} onValue={(n) => update(r.key, { beratMasak: n ?? 0 })} />
                    ) : (
                      <GradingCell {...cell(5)} aria-label={`Grading baris ${i + 1}`} disabled={noMill} placeholder={noMill ? "Pilih Mill dulu" : "Grad%"} value={r.gradingPersen} onValue={(g) => update(r.key, { gradingPersen: g })} />
                    )}
                  </td>
                  <td className="px-1.5 py-1.5 text-right tabular-nums">{f ? formatNumber(f.gradingKg) : "-"}</td>
                  <td className="px-1.5 py-1.5 text-right tabular-nums">{f ? formatNumber(f.netto) : "-"}</td>
                  <td className="px-1.5 py-1.5 text-right tabular-nums">{p ? formatNumber(rowPriceFor(r, p) + Math.round(r.insentifHarga)) : "-"}</td>
                  <td className="px-1.5 py-1.5 text-right font-medium tabular-nums" data-testid="bulk-jumlah">
                    {f ? formatNumber(f.nilaiReflas) : "-"}
                  </td>
                  <td className="py-0.5">
                    <Button {...cell(6)} type="button" size="sm" variant={photo ? "secondary" : "outline"} className="h-8" aria-label={`Foto baris ${i + 1}`} onClick={() => setPhotoRow(r.key)}>
                      {photo ? <img src={photo.url} alt="" className="size-6 rounded object-cover" /> : <CameraIcon />}
                    </Button>
                  </td>
                  <td className="w-20 py-0.5">
                    <WholeCell {...cell(7)} aria-label={`Insentif baris ${i + 1}`} value={r.insentifHarga} onValue={(n) => update(r.key, { insentifHarga: n ?? 0 })} />
                  </td>
                  <td className="py-0.5">
                    <select
                      {...cell(8)}
                      aria-label={`Metode baris ${i + 1}`}
                      className={cn(cellClass, "w-24")}
                      value={r.metode}
                      onChange={(e) =>
                        update(r.key, e.target.value === "manual" ? { metode: "manual", gradingPersen: 0, bruto: 0 } : { metode: "grading", beratMentah: 0, beratMasak: 0, gradingPersen: DEFAULT_GRADING })
                      }
                    >
                      <option value="grading">Grading</option>
                      <option value="manual">Manual</option>
                    </select>
                  </td>
                  <td className="py-0.5">
                    <select {...cell(9)} aria-label={`Jenis baris ${i + 1}`} className={cn(cellClass, "w-24")} value={r.jenis} onChange={(e) => update(r.key, { jenis: e.target.value === "Brondolan" ? "Brondolan" : "TBS" })}>
                      <option value="TBS">TBS</option>
                      <option value="Brondolan">Brondolan</option>
                    </select>
                  </td>
                  <td className="py-0.5 whitespace-nowrap">
                    <Button type="button" variant="ghost" size="icon" className="size-8" aria-label="Reset baris" title="Reset baris" onClick={() => clearRow(r.key)}>
                      <RotateCcwIcon />
                    </Button>
                    <Button type="button" variant="ghost" size="icon" className="size-8" aria-label="Hapus baris" disabled={rows.length <= 1} onClick={() => askRemoveRow(r, i)}>
                      <Trash2Icon />
                    </Button>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
        <div className="flex flex-wrap items-center justify-between gap-2 border-t px-3 py-2 text-sm" data-testid="bulk-footer">
          <span>Total: {rows.length} baris</span>
          <span className="font-semibold">Total Nilai: Rp {formatNumber(total)}</span>
        </div>
      </div>

      <div className="flex flex-wrap items-center gap-3 text-xs text-muted-foreground">
        {HINTS.map(([k, t]) => (
          <span key={k}>
            <kbd className="rounded border bg-muted px-1.5 py-0.5 font-mono text-[11px] text-foreground">{k}</kbd>
            {t}
          </span>
        ))}
      </div>

      <div className="flex flex-wrap items-center justify-between gap-3">
        <div className="flex gap-2">
          <Button type="button" variant="outline" onClick={addRow}>
            <PlusIcon /> Tambah Baris
          </Button>
          <Button type="button" variant="outline" onClick={() => setConfirmReset(true)}>
            <RotateCcwIcon /> Reset Semua
          </Button>
        </div>
        <div className="flex items-center gap-4">
          <div className="flex items-center gap-2">
            <Checkbox id="bulk-with-nota" checked={withNota} onCheckedChange={(c) => setWithNota(c === true)} />
            <Label htmlFor="bulk-with-nota">Langsung buat Nota</Label>
          </div>
          <Button type="button" disabled={busy} onClick={pressSave}>
            {busy ? <Loader2Icon className="animate-spin" /> : <SaveIcon />}
            {withNota ? "Simpan & Buat Nota" : "Simpan Semua"}
          </Button>
        </div>
      </div>

      <BulkPhotoDialog
        open={photoFor >= 0}
        rowNumber={photoFor + 1}
        photo={photoRow ? photos[photoRow] : undefined}
        onPhoto={(file) => photoRow && setPhoto(photoRow, file)}
        onClose={() => setPhotoRow(null)}
      />
      <BulkNotaDialog
        open={notaDialog}
        supplierId={supplierId}
        potongan={potongan}
        onPotongan={setPotongan}
        onClose={() => setNotaDialog(false)}
        onConfirm={() => {
          setNotaDialog(false);
          void save(true);
        }}
        sources={sources}
      />
      <ConfirmDeleteDialog
        open={toRemove !== null}
        title="Hapus baris?"
        description={`Baris ${(toRemove?.index ?? 0) + 1}${toRemove?.noReflas ? ` (${toRemove.noReflas})` : ""} yang sudah diisi akan dihapus dari form.`}
        isPending={false}
        onCancel={() => setToRemove(null)}
        onConfirm={() => {
          if (toRemove) removeRow(toRemove.key);
          setToRemove(null);
        }}
      />
      <AlertDialog open={confirmReset} onOpenChange={setConfirmReset}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>Reset seluruh form?</AlertDialogTitle>
            <AlertDialogDescription>
              Semua data yang sudah diisi (supplier, tanggal, baris, foto) akan dihapus dan form dikembalikan ke kondisi awal. Tindakan ini tidak bisa dibatalkan.
            </AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel>Batal</AlertDialogCancel>
            <AlertDialogAction onClick={resetAll}>Ya, Reset Semua</AlertDialogAction>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </div>
  );
}
