import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { useAuthStore } from "@/stores/auth-store";
import type { Nota } from "../../api/types";
import { useNotaApprovalActions } from "../../hooks/use-nota-approval-actions";
import { approvalFlags, revisionNotes } from "../../lib/approval-rules";

/**
 * The maker's side of a revision round on the detail screen: the reviewers' notes, and the
 * button that hands the revised nota back for approval. Shown to the maker while a round is open,
 * whether or not the maker may approve notas.
 */
export function RevisionHandback({ nota, onDone }: { nota: Nota; onDone: () => void }) {
  const user = useAuthStore((s) => s.user);
  const { decide, isPending } = useNotaApprovalActions(onDone);
  const f = approvalFlags(nota, user, 0);
  if (!f.isCreator || !f.openRevision) return null;
  const notes = revisionNotes(nota);
  return (
    <Card className="border-amber-300 bg-amber-50" data-testid="revision-handback">
      <CardHeader className="flex flex-row flex-wrap items-center justify-between gap-2">
        <CardTitle className="text-amber-900">Revisi Diminta</CardTitle>
        <Button disabled={isPending} onClick={() => decide({ decision: "submitRevision", notaId: nota.id })}>
          {isPending ? "Mengajukan..." : "Ajukan Revisi"}
        </Button>
      </CardHeader>
      <CardContent className="space-y-2 text-sm text-amber-950">
        <p>Perbaiki nota sesuai catatan reviewer, lalu ajukan revisi agar nota kembali ke antrean approval.</p>
        {notes.length > 0 ? (
          <ul className="list-disc space-y-1 pl-5 whitespace-pre-wrap">
            {notes.map((n) => (
              <li key={n}>{n}</li>
            ))}
          </ul>
        ) : (
          <p className="text-muted-foreground">Belum ada catatan revisi.</p>
        )}
      </CardContent>
    </Card>
  );
}
