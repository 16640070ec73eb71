import { useEffect } from "react";
import { z } from "zod";
import { ControlledField } from "@/components/form/controlled-field";
import { useZodForm } from "@/components/form/use-zod-form";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Textarea } from "@/components/ui/textarea";

// The three decision forms of the review window. Each keeps its note while a failed decision
// leaves it open, and starts empty when opened again.

export type DecisionKind = "approve" | "reject" | "revision";

interface Text {
  title: string;
  description: string;
  label: string;
  placeholder: string;
  rows: number;
  submit: string;
  required?: string;
}

const TEXTS: Record<DecisionKind, Text> = {
  approve: {
    title: "Approve Nota",
    description: "Konfirmasi approval nota ini. Catatan bersifat opsional.",
    label: "Catatan (Opsional)",
    placeholder: "Tambahkan catatan jika diperlukan...",
    rows: 3,
    submit: "Konfirmasi Approve",
  },
  reject: {
    title: "Tolak Nota",
    description: "Penolakan hanya boleh dilakukan jika sudah ada revisi.",
    label: "Catatan",
    placeholder: "Alasan penolakan...",
    rows: 4,
    submit: "Konfirmasi Tolak",
    required: "Catatan wajib diisi untuk penolakan",
  },
  revision: {
    title: "Minta Revisi Nota",
    description: "Tulis catatan revisi untuk pembuat nota. Catatan ini wajib diisi.",
    label: "Catatan",
    placeholder: "Contoh: Mohon perbaiki data berat atau harga sebelum di-approve...",
    rows: 4,
    submit: "Konfirmasi Minta Revisi",
    required: "Catatan wajib diisi untuk request revisi",
  },
};

const schemaOf = (t: Text) => z.object({ catatan: t.required ? z.string().trim().min(1, t.required) : z.string() });

export function DecisionDialog({
  kind,
  onClose,
  onSubmit,
  canSubmit,
  isPending,
  markedLabels = [],
}: {
  kind: DecisionKind | null;
  onClose: () => void;
  onSubmit: (kind: DecisionKind, catatan: string) => void;
  canSubmit: boolean;
  isPending: boolean;
  markedLabels?: string[];
}) {
  const t = kind ? TEXTS[kind] : TEXTS.approve;
  const form = useZodForm(schemaOf(t), { defaultValues: { catatan: "" } });
  useEffect(() => {
    if (kind) form.reset({ catatan: "" });
  }, [kind, form]);
  return (
    <Dialog open={kind !== null} onOpenChange={(o) => !o && !isPending && onClose()}>
      <DialogContent className="sm:max-w-lg" data-testid={`decision-${kind ?? "none"}`}>
        <DialogHeader>
          <DialogTitle>{t.title}</DialogTitle>
          <DialogDescription>{t.description}</DialogDescription>
        </DialogHeader>
        <form className="space-y-4" onSubmit={form.handleSubmit((v) => kind && onSubmit(kind, v.catatan))}>
          {kind === "revision" && markedLabels.length > 0 && (
            <div className="rounded-md border bg-muted/40 p-2 text-sm">
              <div className="font-medium">Item ditandai revisi ({markedLabels.length})</div>
              {markedLabels.map((l) => (
                <div key={l}>- {l}</div>
              ))}
            </div>
          )}
          <ControlledField
            control={form.control}
            name="catatan"
            label={
              <>
                {t.label}
                {t.required && <span className="text-red-600"> *</span>}
              </>
            }
          >
            {(field) => <Textarea rows={t.rows} placeholder={t.placeholder} {...field} />}
          </ControlledField>
          <DialogFooter>
            <Button type="button" variant="outline" onClick={onClose} disabled={isPending}>
              Batal
            </Button>
            <Button type="submit" variant={kind === "reject" ? "destructive" : "default"} disabled={!canSubmit || isPending}>
              {isPending ? "Menyimpan..." : t.submit}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
