import { UploadIcon } from "lucide-react";
import { useRef } from "react";
import { Button } from "@/components/ui/button";

/** A file field in the screen's own words: a button, and the chosen file's name or "Belum ada file". */
export function FileChoice({ id, accept, disabled, name, onFile }: { id: string; accept: string; disabled?: boolean; name?: string; onFile: (file: File | undefined) => void }) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <div className="flex min-w-0 items-center gap-2">
      <input
        ref={input}
        id={id}
        type="file"
        accept={accept}
        className="sr-only"
        tabIndex={-1}
        disabled={disabled}
        onChange={(e) => {
          onFile(e.target.files?.[0]);
          e.target.value = "";
        }}
      />
      <Button type="button" variant="outline" disabled={disabled} onClick={() => input.current?.click()}>
        <UploadIcon />
        Pilih File
      </Button>
      <span className="truncate text-sm text-muted-foreground">{name ?? "Belum ada file"}</span>
    </div>
  );
}
