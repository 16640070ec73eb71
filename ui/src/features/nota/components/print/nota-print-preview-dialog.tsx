import { useQueryClient } from "@tanstack/react-query";
import { FileSpreadsheet, Printer, Type } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Label } from "@/components/ui/label";
import { notaKeys } from "@/entities/nota/keys";
import { getErrorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { notaService } from "../../api/nota-service";
import { useNotaSignatory } from "../../api/signatory";
import type { Nota } from "../../api/types";
import { readBoldAngka, writeBoldAngka } from "../../lib/bold-angka";
import { exportNotaExcel } from "../../lib/nota-excel";
import { notaPrintFontDefaults, type NotaPrintFonts } from "../../lib/print-fonts";
import { notaExcelFileName } from "../../lib/print-layout";
import { buildNotaPrintPages } from "../../lib/print-pages";
import { printNotaPage, removeNotaPrintArtifacts } from "../../lib/print-procedure";
import { FontSizePanel } from "./font-size-panel";
import { NotaPrintSheet } from "./nota-print-sheet";
import { refreshAfterWrite } from "@/lib/write-refresh";

export interface NotaPrintPreviewDialogProps {
  nota: Nota;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

export function NotaPrintPreviewDialog({ nota, open, onOpenChange }: NotaPrintPreviewDialogProps) {
  const queryClient = useQueryClient();
  const signatory = useNotaSignatory();
  // Font sizes and the simulation last as long as the owner keeps this dialog mounted.
  const [fonts, setFonts] = useState<NotaPrintFonts>({ ...notaPrintFontDefaults });
  const [simulate, setSimulate] = useState(false);
  const [boldAngka, setBoldAngka] = useState(readBoldAngka);
  const [fontPanelOpen, setFontPanelOpen] = useState(false);
  const [exporting, setExporting] = useState(false);
  const pageRef = useRef<HTMLDivElement>(null);
  const undoPrint = useRef<(() => void) | null>(null);

  const page = useMemo(() => buildNotaPrintPages(nota, simulate)[0], [nota, simulate]);

  // A print left unfinished when the preview goes away leaves nothing behind.
  useEffect(() => {
    if (open) return;
    undoPrint.current?.();
    undoPrint.current = null;
  }, [open]);
  useEffect(() => () => {
    undoPrint.current?.();
    removeNotaPrintArtifacts();
  }, []);

  const markPrinted = () => {
    void notaService.markPrinted(nota.id).then(() => refreshAfterWrite(queryClient, [notaKeys.lists]));
  };

  const onPrint = () => {
    const el = pageRef.current;
    if (!el) return;
    markPrinted();
    undoPrint.current = printNotaPage(el);
  };

  const onExport = async () => {
    const fileName = notaExcelFileName(nota);
    setExporting(true);
    try {
      if (!(await exportNotaExcel(nota, fileName, simulate, signatory))) return;
      markPrinted();
      toast.success("Excel berhasil diekspor", { description: `File ${fileName} telah berhasil diunduh` });
      onOpenChange(false);
    } catch (error) {
      console.error("Error exporting Excel:", error);
      toast.error("Gagal mengekspor Excel", { description: getErrorMessage(error, "Terjadi kesalahan saat mengekspor Excel") });
    } finally {
      setExporting(false);
    }
  };

  const onBold = (checked: boolean) => {
    setBoldAngka(checked);
    writeBoldAngka(checked);
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent size="ultrawide" className="flex max-h-[95vh] w-full flex-col gap-3" data-testid="nota-print-preview">
        <DialogHeader>
          <DialogTitle>Preview Excel - {nota.noNota}</DialogTitle>
          <DialogDescription>Preview dokumen sebelum print, export Excel, atau export PDF</DialogDescription>
        </DialogHeader>

        <div className="flex flex-wrap items-center gap-x-5 gap-y-2">
          <div className="flex items-center gap-2">
            <Checkbox id="nota-print-simulate" checked={simulate} onCheckedChange={(v) => setSimulate(v === true)} />
            <Label htmlFor="nota-print-simulate">Ignore Pembayaran (simulasi lunas)</Label>
          </div>
          <div className="flex items-center gap-2">
            <Checkbox id="nota-print-bold" checked={boldAngka} onCheckedChange={(v) => onBold(v === true)} />
            <Label htmlFor="nota-print-bold">Cetak tebal (angka)</Label>
          </div>
          <div className="ml-auto flex flex-wrap gap-2">
            <Button variant="outline" size="sm" onClick={() => setFontPanelOpen(true)}>
              <Type /> Font size
            </Button>
            <Button variant="outline" size="sm" onClick={() => void onExport()} disabled={exporting}>
              <FileSpreadsheet /> Export Excel
            </Button>
            <Button size="sm" onClick={onPrint}>
              <Printer /> Print
            </Button>
          </div>
        </div>

        <div className="min-h-0 flex-1 overflow-auto rounded-md border bg-muted/40 p-4" data-testid="nota-print-scroll">
          <div className="mx-auto w-fit shadow-md">
            {page && <NotaPrintSheet ref={pageRef} nota={nota} page={page} fonts={fonts} boldAngka={boldAngka} signatory={signatory} />}
          </div>
        </div>

        <FontSizePanel open={fontPanelOpen} onOpenChange={setFontPanelOpen} fonts={fonts} onChange={setFonts} />
      </DialogContent>
    </Dialog>
  );
}
