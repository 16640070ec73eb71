import { useState } from "react";
import { Button } from "@/components/ui/button";
import { Label } from "@/components/ui/label";
import { Textarea } from "@/components/ui/textarea";
import { EMPTY_PASTE, type BaMode, type PasteBoxes, type PasteField } from "../../lib/ba-import";

const BOXES: { field: PasteField; label: string; placeholder: string; numberModeOnly?: boolean }[] = [
  { field: "tanggalTimbang", label: "Tanggal Timbang (dd/MM/yyyy)", placeholder: "Paste kolom Tanggal (tanggal-bulan-tahun)" },
  { field: "noReflas", label: "No Reflas", placeholder: "Paste kolom No Reflas", numberModeOnly: true },
  { field: "supir", label: "Supir", placeholder: "Paste kolom Supir" },
  { field: "noPolisi", label: "No Polisi", placeholder: "Paste kolom No Polisi" },
  { field: "netto", label: "Netto", placeholder: "Paste kolom Netto" },
];

export function PasteTab({ mode, busy, onApply }: { mode: BaMode; busy: boolean; onApply: (boxes: PasteBoxes) => void }) {
  const [boxes, setBoxes] = useState<PasteBoxes>(EMPTY_PASTE);
  const shown = BOXES.filter((b) => mode === "reflas" || !b.numberModeOnly);
  return (
    <div className="space-y-4" data-testid="ba-paste">
      <p className="text-sm text-muted-foreground">Paste tiap kolom dari Excel (tab-separated) ke kotak yang sesuai. Baris disejajarkan berdasarkan urutan.</p>
      <div className="grid items-end gap-3 md:grid-cols-3 lg:grid-cols-5">
        {shown.map((b) => (
          <div key={b.field} className="grid gap-1.5">
            <Label htmlFor={`ba-paste-${b.field}`}>{b.label}</Label>
            <Textarea
              id={`ba-paste-${b.field}`}
              className="field-sizing-fixed h-40 resize-y font-mono text-xs"
              placeholder={b.placeholder}
              value={boxes[b.field]}
              onChange={(e) => setBoxes((x) => ({ ...x, [b.field]: e.target.value }))}
            />
          </div>
        ))}
      </div>
      <p className="text-xs text-muted-foreground">Format tanggal wajib D-M-Y: dd/MM/yyyy (contoh 04/02/2026 = 4 Februari 2026).</p>
      <div className="flex gap-2">
        <Button type="button" onClick={() => onApply(boxes)} disabled={busy}>
          Terapkan Paste
        </Button>
        <Button type="button" variant="outline" onClick={() => setBoxes(EMPTY_PASTE)}>
          Bersihkan
        </Button>
      </div>
    </div>
  );
}
