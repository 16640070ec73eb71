import { useState } from "react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Sheet, SheetContent, SheetDescription, SheetHeader, SheetTitle } from "@/components/ui/sheet";
import {
  NOTA_PRINT_FONT_MAX,
  NOTA_PRINT_FONT_MIN,
  notaPrintFontDefaults,
  notaPrintFontGroups,
  notaPrintFontLabels,
  parseFontSize,
  type NotaPrintFontKey,
  type NotaPrintFonts,
} from "../../lib/print-fonts";

export interface FontSizePanelProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  fonts: NotaPrintFonts;
  onChange: (fonts: NotaPrintFonts) => void;
}

// A field keeps what the user types; the page takes the value only once it reads as a size.
function FontField({ name, value, onValue }: { name: NotaPrintFontKey; value: number; onValue: (v: number) => void }) {
  const [text, setText] = useState(String(value));
  const [shown, setShown] = useState(value);
  if (shown !== value) {
    setShown(value);
    setText(String(value));
  }
  const id = `nota-font-${name}`;
  return (
    <div className="flex items-center justify-between gap-3">
      <Label htmlFor={id} className="text-xs font-normal">
        {notaPrintFontLabels[name]}
      </Label>
      <Input
        id={id}
        type="number"
        min={NOTA_PRINT_FONT_MIN}
        max={NOTA_PRINT_FONT_MAX}
        step={0.5}
        className="h-8 w-20"
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          const size = parseFontSize(e.target.value);
          if (size !== null) {
            setShown(size);
            onValue(size);
          }
        }}
      />
    </div>
  );
}

export function FontSizePanel({ open, onOpenChange, fonts, onChange }: FontSizePanelProps) {
  return (
    <Sheet open={open} onOpenChange={onOpenChange}>
      <SheetContent side="right" className="overflow-y-auto sm:max-w-md" data-testid="nota-font-panel">
        <SheetHeader>
          <SheetTitle>Font size (preview)</SheetTitle>
          <SheetDescription>Set font size in pt for each part of the nota preview. Defaults match the current layout.</SheetDescription>
        </SheetHeader>
        <div className="flex flex-col gap-5 px-4">
          {notaPrintFontGroups.map((group) => (
            <section key={group.title} className="flex flex-col gap-2">
              <h3 className="text-sm font-semibold">{group.title}</h3>
              {group.keys.map((key) => (
                <FontField key={key} name={key} value={fonts[key]} onValue={(v) => onChange({ ...fonts, [key]: v })} />
              ))}
            </section>
          ))}
          <Button variant="outline" className="mb-4" onClick={() => onChange({ ...notaPrintFontDefaults })}>
            Reset to defaults
          </Button>
        </div>
      </SheetContent>
    </Sheet>
  );
}
