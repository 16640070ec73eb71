import type * as React from "react";
import { Button } from "@/components/ui/button";
import { TableCell, TableRow } from "@/components/ui/table";
import { getErrorMessage } from "@/lib/errors";
import { cn } from "@/lib/utils";
import { errorKind } from "@/shell/errors";

const FALLBACK = "Gagal memuat data";
const NEEDS_SERVER = "Data ini dibaca dari server; tampil lagi saat koneksi tersedia.";

/**
 * What the user reads about a read that failed or was refused: the error's sentence and, when no
 * answer came (offline), that the data needs the server. Never an empty list or a zero.
 */
export function readFailedLines(error: unknown, fallback = FALLBACK): string[] {
  const sentence = getErrorMessage(error, fallback);
  return errorKind(error) === "transport" ? [sentence, NEEDS_SERVER] : [sentence];
}

/** The same, as one line: a card's figure that could not be read shows "—" with this on hover. */
export function readFailedText(error: unknown): string {
  return readFailedLines(error).join(" — ");
}

/** The one way a screen shows a failed read: why, and a way to read again. */
export function ReadFailed({ error, onRetry, fallback, className }: { error: unknown; onRetry?: () => void; fallback?: string; className?: string }) {
  const [sentence, ...rest] = readFailedLines(error, fallback);
  return (
    <div role="alert" data-testid="read-failed" className={cn("flex flex-col items-center gap-1 py-4 text-center text-sm", className)}>
      <p className="break-words text-destructive">{sentence}</p>
      {rest.map((line) => (
        <p key={line} className="text-muted-foreground">
          {line}
        </p>
      ))}
      {onRetry && (
        <Button variant="outline" size="sm" className="mt-1" onClick={onRetry}>
          Coba lagi
        </Button>
      )}
    </div>
  );
}

/** A failed read as the one row of a table. */
export function ReadFailedRow({ colSpan, ...props }: { colSpan: number; error: unknown; onRetry?: () => void; fallback?: string }) {
  return (
    <TableRow className="hover:bg-transparent">
      <TableCell colSpan={colSpan} className="whitespace-normal">
        <ReadFailed {...props} />
      </TableCell>
    </TableRow>
  );
}

/** A figure that could not be read: "—", the reason on hover. */
export function UnreadFigure({ error, className }: { error: unknown; className?: string }): React.ReactElement {
  return (
    <span className={className} title={readFailedText(error)} data-testid="unread-figure">
      —
    </span>
  );
}
