import { FileSpreadsheetIcon } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { toast } from "@/lib/toast";
import { SHEET_FILE_ACCEPT, SheetReader } from "../../api/sheet-reader";
import {
  cellText,
  effectiveMapping,
  findHeaderRow,
  headerColumns,
  headerRowChoices,
  IMPORT_TEXT,
  itemsFromSheet,
  MAPPED_FIELDS,
  PREVIEW_ROWS,
  type BaItemDraft,
  type BaMode,
  type ColumnMapping,
  type Row,
} from "../../lib/ba-import";
import { FileChoice } from "./file-choice";

interface Workbook {
  file: File;
  sheetNames: string[];
  sheet: string;
  rows: Row[];
  headerIndex: number;
}

export function ExcelImportTab({ mode, millId, onItems }: { mode: BaMode; millId: string | undefined; onItems: (items: BaItemDraft[], file: File) => void }) {
  const reader = useRef<SheetReader | null>(null);
  const [book, setBook] = useState<Workbook | null>(null);
  const [chosen, setChosen] = useState<ColumnMapping>({});
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState<string | null>(null);
  useEffect(() => () => reader.current?.dispose(), []);

  const unreadable = () => toast.error(IMPORT_TEXT.unreadable);

  const openFile = async (file: File | undefined) => {
    if (!file) return;
    setBusy(true);
    setDone(null);
    try {
      reader.current ??= new SheetReader();
      const opened = await reader.current.open(file);
      const rows = opened.rows;
      setBook({ file, sheetNames: opened.sheetNames, sheet: opened.sheetNames[0] ?? "", rows, headerIndex: findHeaderRow(rows) });
    } catch {
      setBook(null);
      unreadable();
    } finally {
      setBusy(false);
    }
  };

  const chooseSheet = async (name: string | undefined) => {
    if (!book || !name || name === book.sheet || !reader.current) return;
    setBusy(true);
    try {
      const rows = await reader.current.sheet(name);
      setBook({ ...book, sheet: name, rows, headerIndex: findHeaderRow(rows) });
    } catch {
      unreadable();
    } finally {
      setBusy(false);
    }
  };

  const columns = useMemo(() => headerColumns(book?.rows[book.headerIndex]), [book]);
  const mapping = useMemo(() => effectiveMapping(columns, chosen), [columns, chosen]);
  const preview = book ? book.rows.slice(book.headerIndex + 1, book.headerIndex + 1 + PREVIEW_ROWS) : [];
  const width = Math.max(columns.length, ...preview.map((r) => r.length));

  const applyExcel = () => {
    try {
      const r = itemsFromSheet(book?.rows, { headerIndex: book?.headerIndex ?? 0, mapping, mode, millId });
      if ("error" in r) {
        toast.error(r.error);
        return;
      }
      onItems(r.items, book!.file);
      setDone(`Berhasil mengisi ${r.items.length} item dari Excel.`);
      toast.success(`Berhasil mengimport ${r.items.length} item dari Excel.`);
    } catch {
      unreadable();
    }
  };

  return (
    <div className="space-y-4" data-testid="ba-excel-import">
      <p className="text-sm text-muted-foreground">
        Upload file Excel timbangan, pilih sheet & baris header, lalu petakan kolom ke field BA. Jika Excel tidak terbaca, pakai tab{" "}
        <span className="font-semibold text-foreground">Input Cepat</span>.
      </p>
      <div className="grid items-start gap-4 md:grid-cols-3">
        <div className="grid min-w-0 grid-cols-1 gap-1.5">
          <Label htmlFor="ba-excel-file">File Excel</Label>
          <FileChoice id="ba-excel-file" accept={SHEET_FILE_ACCEPT} disabled={busy} name={book?.file.name} onFile={(f) => void openFile(f)} />
          {book && (
            <p className="flex items-center gap-1 text-xs text-muted-foreground" data-testid="ba-excel-name">
              <FileSpreadsheetIcon className="size-3.5" />
              {book.sheetNames.length} sheet
            </p>
          )}
        </div>
        {book && (
          <>
            <SearchableSelect
              label="Sheet"
              className="min-w-0"
              items={book.sheetNames}
              value={book.sheet}
              onSelect={(s) => void chooseSheet(s)}
              placeholder="Pilih sheet"
              searchPlaceholder="Cari sheet..."
              itemKey={(s) => s}
              itemLabel={(s) => s}
            />
            <div className="grid min-w-0 grid-cols-1 gap-1.5">
              <SearchableSelect
                label="Baris Header"
                items={headerRowChoices(book.rows)}
                value={String(book.headerIndex)}
                onSelect={(k) => k !== undefined && setBook({ ...book, headerIndex: Number(k) })}
                placeholder="Pilih baris header"
                searchPlaceholder="Cari baris..."
                itemKey={(c) => String(c.index)}
                itemLabel={(c) => c.label}
              />
              <p className="text-xs text-muted-foreground">Pilih baris yang berisi judul kolom (mis. NO, TANGGAL, DRIVER, NO REGISTER, NO POL, NETTO, ...).</p>
            </div>
          </>
        )}
      </div>

      {book && (
        <>
          <div className="space-y-2">
            <h3 className="text-sm font-semibold">Mapping Kolom</h3>
            <div className="grid items-start gap-3 sm:grid-cols-2 lg:grid-cols-5" data-testid="ba-mapping">
              {MAPPED_FIELDS.filter((f) => mode === "reflas" || !f.numberModeOnly).map((f) => (
                <SearchableSelect
                  key={f.field}
                  label={f.label}
                  items={columns}
                  value={mapping[f.field]}
                  onSelect={(k) => setChosen((c) => ({ ...c, [f.field]: k }))}
                  placeholder="Pilih kolom"
                  searchPlaceholder="Cari kolom..."
                  itemKey={(c) => c.key}
                  itemLabel={(c) => c.label}
                />
              ))}
            </div>
          </div>

          <div className="space-y-2">
            <h3 className="text-sm font-semibold">Preview Data (10 baris pertama)</h3>
            <div className="max-h-72 overflow-auto rounded-md border" data-testid="ba-preview">
              <Table>
                <TableHeader>
                  <TableRow>
                    {Array.from({ length: width }, (_, c) => (
                      <TableHead key={c}>{columns.find((h) => h.index === c)?.label ?? ""}</TableHead>
                    ))}
                  </TableRow>
                </TableHeader>
                <TableBody>
                  {preview.map((row, r) => (
                    <TableRow key={r}>
                      {Array.from({ length: width }, (_, c) => (
                        <TableCell key={c} className="whitespace-nowrap">
                          {cellText(row[c])}
                        </TableCell>
                      ))}
                    </TableRow>
                  ))}
                </TableBody>
              </Table>
            </div>
          </div>

          <div className="flex flex-wrap items-center gap-3">
            <Button type="button" onClick={applyExcel} disabled={busy}>
              Gunakan Data Excel
            </Button>
            {done && <span className="text-sm text-green-700">{done}</span>}
          </div>
        </>
      )}
    </div>
  );
}
