import type * as React from "react";
import { BuktiFilePicker } from "@/components/form/bukti-file-picker";
import { Label } from "@/components/ui/label";
import type { BuktiFile } from "../hooks/use-bukti-file";
import { OFFLINE_BUKTI } from "../hooks/use-bukti-file";

/** The proof field of a capital form: its label, the picker, the help and the offline note. */
export function BuktiField({
  bukti,
  label,
  isOnline,
  help,
  disabled,
}: {
  bukti: BuktiFile;
  label: React.ReactNode;
  isOnline: boolean;
  help?: string;
  disabled?: boolean;
}) {
  return (
    <div className="grid gap-1.5">
      <Label htmlFor="bukti">{label}</Label>
      <BuktiFilePicker
        id="bukti"
        file={bukti.file}
        preview={bukti.preview}
        disabled={disabled || bukti.uploading}
        onFileSelected={(f) => void bukti.choose(f)}
        onRemove={bukti.clear}
      />
      {help && <p className="text-xs text-muted-foreground">{help}</p>}
      {bukti.uploading && <p className="text-xs text-muted-foreground">Mengupload foto...</p>}
      {bukti.file && !isOnline && (
        <p className="text-xs text-amber-700" data-testid="bukti-offline">
          {OFFLINE_BUKTI}
        </p>
      )}
    </div>
  );
}
