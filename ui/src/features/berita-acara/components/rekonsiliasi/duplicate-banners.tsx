import { useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { format } from "date-fns";
import { id as localeId } from "date-fns/locale";
import { AlertTriangleIcon, CopyIcon } from "lucide-react";
import { useMemo, useState } from "react";
import { AlertDialog, AlertDialogCancel, AlertDialogContent, AlertDialogDescription, AlertDialogFooter, AlertDialogHeader, AlertDialogTitle } from "@/components/ui/alert-dialog";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { useActionKeys } from "@/lib/action-key";
import { getErrorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { cn } from "@/lib/utils";
import { beritaAcaraKeys } from "@/entities/berita-acara/api";
import { deleteDuplicate, mergeDuplicates, type DuplicateCheck } from "../../api/rekonsiliasi-calls";
import { defaultMergeTarget, mergeSources, type MergeCandidate } from "../../lib/rekonsiliasi-rules";
import { refreshAfterWrite } from "@/lib/write-refresh";

const STATUS_LABEL: Record<string, string> = { selesai: "Selesai", ada_selisih: "Ada selisih", belum: "Belum" };

function stamp(v: unknown): string {
  if (typeof v !== "string" || v === "") return "—";
  const d = new Date(v);
  return Number.isNaN(d.getTime()) ? "—" : format(d, "d MMM yyyy HH:mm", { locale: localeId });
}
function day(v: unknown): string {
  if (typeof v !== "string" || v === "") return "—";
  const d = new Date(v.length === 10 ? `${v}T00:00:00` : v);
  return Number.isNaN(d.getTime()) ? v : format(d, "d MMM yyyy", { locale: localeId });
}
const reconcilePath = (id: string) => `/berita-acara/rekonsiliasi/${encodeURIComponent(id)}`;

/** The delivery numbers that other BAs bill too. */
export function sharedNumbers(check: DuplicateCheck | undefined): Set<string> {
  return new Set((check?.itemOverlaps ?? []).flatMap((o) => o.sharedNoReflas ?? []));
}

/** The twin and overlap banners of one BA, with the merge and the delete of this BA as a twin. */
export function DuplicateBanners({ baId, check, createdByNama, createdAt }: { baId: string; check: DuplicateCheck | undefined; createdByNama?: string | null; createdAt?: string | null }) {
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const twins = check?.duplicates ?? [];
  const overlaps = check?.itemOverlaps ?? [];
  const canDelete = check?.current?.canDelete === true;
  const [mergeOpen, setMergeOpen] = useState(false);
  const [mergeKey, setMergeKey] = useState(0);
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const deleteKeys = useActionKeys();
  const shared = sharedNumbers(check);

  const removeThis = async () => {
    setDeleting(true);
    try {
      await deleteDuplicate(baId, deleteKeys.keyFor({ deleteDuplicate: baId }));
      deleteKeys.settle();
      toast.success("BA duplikat berhasil dihapus");
      setDeleteOpen(false);
      void refreshAfterWrite(queryClient, [beritaAcaraKeys.lists]);
      void navigate({ href: "/berita-acara/rekonsiliasi" });
    } catch (error) {
      deleteKeys.settle(error);
      toast.error(getErrorMessage(error, "Gagal menghapus BA duplikat"));
    } finally {
      setDeleting(false);
    }
  };

  return (
    <div className="space-y-3">
      {twins.length > 0 && (
        <div className="rounded-md border border-amber-300 bg-amber-50 p-3 text-sm dark:bg-amber-950/30" data-testid="twin-banner">
          <div className="flex items-center gap-2 font-semibold">
            <CopyIcon className="size-4" /> Terdeteksi {twins.length} BA kembar {twins.every((t) => t.periodeSama) ? "(PT, mill & periode sama)" : "(isi no. reflas mayoritas sama)"}
          </div>
          <p className="mt-1">
            {canDelete
              ? "BA ini tidak memegang reflas apa pun (0 item ter-link) — kemungkinan besar duplikat dan aman dihapus."
              : "BA ini memegang reflas yang sudah ter-link. Buka BA kembar yang kosong untuk menghapusnya, jangan yang ini."}
          </p>
          <ul className="mt-2 space-y-1">
            {twins.map((t) => (
              <li key={t.id} className="flex flex-wrap items-center justify-between gap-2 rounded border bg-background/60 px-2 py-1">
                <span>
                  Dibuat oleh {t.createdByNama || "—"} · {stamp(t.createdAt)}
                  <span className="block text-xs text-muted-foreground">
                    Status: {t.statusRekonsiliasi} · {t.matchedItems}/{t.totalItems} item ter-link
                    {t.periodeSama ? " · periode sama persis" : ` · ${(t.sharedNoReflas ?? []).length} no. reflas sama`}
                  </span>
                </span>
                <Button size="sm" variant="outline" onClick={() => void navigate({ href: reconcilePath(t.id) })}>
                  Lihat BA kembar
                </Button>
              </li>
            ))}
          </ul>
          <div className="mt-2 flex gap-2">
            {check?.current && (
              <Button
                size="sm"
                onClick={() => {
                  setMergeKey((k) => k + 1);
                  setMergeOpen(true);
                }}
              >
                Gabungkan BA kembar
              </Button>
            )}
            {canDelete && (
              <Button size="sm" variant="destructive" onClick={() => setDeleteOpen(true)}>
                Hapus BA duplikat ini
              </Button>
            )}
          </div>
        </div>
      )}
      {overlaps.length > 0 && (
        <div className="rounded-md border border-orange-300 bg-orange-50 p-3 text-sm dark:bg-orange-950/30" data-testid="overlap-banner">
          <div className="flex items-center gap-2 font-semibold">
            <AlertTriangleIcon className="size-4" /> {shared.size} no. reflas tertagih juga di BA lain (bukan BA kembar)
          </div>
          <p className="mt-1">
            Kemungkinan dobel input atau salah ketik nomor. Baris terkait ditandai <b>"di 2 BA"</b> di tabel bawah — cek lalu hapus item yang keliru lewat Edit BA, kemudian Rekonsiliasi Ulang. Jangan gabungkan/hapus BA-nya.
          </p>
          <ul className="mt-2 space-y-1">
            {overlaps.map((o) => (
              <li key={o.id} className="flex flex-wrap items-center justify-between gap-2 rounded border bg-background/60 px-2 py-1">
                <span>
                  No. sama: {(o.sharedNoReflas ?? []).join(", ")}
                  <span className="block text-xs text-muted-foreground">
                    BA lain: {day(o.periodeAwal)}
                    {o.periodeAkhir && o.periodeAkhir !== o.periodeAwal ? ` – ${day(o.periodeAkhir)}` : ""} · dibuat {o.createdByNama || "—"} · status {o.statusRekonsiliasi}
                  </span>
                </span>
                <Button size="sm" variant="outline" onClick={() => void navigate({ href: reconcilePath(o.id) })}>
                  Lihat BA
                </Button>
              </li>
            ))}
          </ul>
        </div>
      )}
      {twins.length > 0 && check?.current && (
        <MergeDialog
          key={mergeKey}
          open={mergeOpen}
          onOpenChange={setMergeOpen}
          baId={baId}
          candidates={[{ ...check.current, createdByNama, createdAt }, ...twins]}
        />
      )}
      <AlertDialog open={deleteOpen} onOpenChange={(o) => !deleting && setDeleteOpen(o)}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>Hapus BA duplikat?</AlertDialogTitle>
            <AlertDialogDescription>
              BA ini akan dihapus (soft-delete) karena terdeteksi sebagai duplikat dan tidak memegang reflas apa pun. Reflas yang ada di BA kembar tidak terpengaruh. Tindakan ini bisa dikembalikan oleh admin database.
            </AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel disabled={deleting}>Batal</AlertDialogCancel>
            <Button variant="destructive" disabled={deleting} onClick={() => void removeThis()}>
              {deleting ? "Menghapus..." : "Ya, hapus duplikat"}
            </Button>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </div>
  );
}

function MergeDialog({ open, onOpenChange, baId, candidates }: { open: boolean; onOpenChange: (o: boolean) => void; baId: string; candidates: MergeCandidate[] }) {
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const [picked, setTarget] = useState<string | undefined>();
  const [merging, setMerging] = useState(false);
  const mergeKeys = useActionKeys();
  // The default whenever the chosen target is no longer a candidate.
  const target = picked && candidates.some((c) => c.id === picked) ? picked : defaultMergeTarget(candidates);
  const sources = useMemo(() => mergeSources(candidates, target), [candidates, target]);
  const moving = sources.reduce((sum, s) => sum + s.totalItems, 0);
  const invoicedLeft = candidates.some((c) => c.id !== target && c.hasInvoice);

  const merge = async () => {
    if (!target || sources.length === 0) return;
    setMerging(true);
    try {
      const ids = sources.map((s) => s.id);
      const r = await mergeDuplicates(target, ids, mergeKeys.keyFor({ merge: target, ids }));
      mergeKeys.settle();
      const k = r.dedupedItems ?? 0;
      toast.success(`${r.movedItems ?? 0} item dipindah ke BA terpilih${k > 0 ? ` (${k} reflas kembar digabung otomatis)` : ""}, ${(r.deletedSources ?? []).length} BA sumber dihapus`);
      onOpenChange(false);
      void refreshAfterWrite(queryClient, [beritaAcaraKeys.lists, ["ba-duplicate"], ...(target === baId ? [beritaAcaraKeys.one(baId)] : [])]);
      if (target !== baId) void navigate({ href: reconcilePath(target) });
    } catch (error) {
      mergeKeys.settle(error);
      toast.error(getErrorMessage(error, "Gagal menggabungkan BA duplikat"));
    } finally {
      setMerging(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(o) => !merging && onOpenChange(o)}>
      <DialogContent size="lg">
        <DialogHeader>
          <DialogTitle>Gabungkan BA kembar</DialogTitle>
          <DialogDescription>Pilih BA yang dipertahankan. Sisanya akan dipindah item-nya ke BA terpilih, lalu di-soft-delete.</DialogDescription>
        </DialogHeader>
        <div className="space-y-2" role="radiogroup">
          {candidates.map((c, i) => {
            const picked = c.id === target;
            return (
              <div
                key={c.id}
                role="radio"
                aria-checked={picked}
                aria-disabled={c.hasInvoice}
                tabIndex={c.hasInvoice ? -1 : 0}
                onClick={() => !c.hasInvoice && setTarget(c.id)}
                className={cn("rounded-md border p-2 text-sm", c.hasInvoice ? "cursor-not-allowed opacity-50" : "cursor-pointer", picked && "border-primary bg-primary/10")}
              >
                <div className="flex flex-wrap items-center gap-2">
                  <span className="font-medium">{i === 0 ? "BA ini" : "BA kembar"}</span>
                  <Badge variant="outline">{STATUS_LABEL[c.statusRekonsiliasi ?? ""] ?? c.statusRekonsiliasi}</Badge>
                  <span>
                    {c.matchedItems}/{c.totalItems} item ter-link
                  </span>
                  {c.hasInvoice && <Badge variant="destructive">Punya invoice</Badge>}
                  {picked && <Badge>Dipertahankan</Badge>}
                </div>
                <div className="text-xs text-muted-foreground">
                  Dibuat oleh {c.createdByNama || "—"} · {stamp(c.createdAt)}
                </div>
                {c.hasInvoice && <div className="text-xs text-destructive">Punya invoice — tidak bisa dipilih atau digabung.</div>}
              </div>
            );
          })}
        </div>
        <p className="text-sm">
          {sources.length === 0
            ? invoicedLeft
              ? "Sumber yang tersisa semuanya punya invoice — tidak ada yang bisa digabung."
              : "Pilih minimal satu BA sumber untuk digabung."
            : `${moving} item dari ${sources.length} BA sumber → BA dipertahankan. Sumber akan di-soft-delete (bisa di-restore admin DB).`}
        </p>
        <DialogFooter>
          <Button variant="outline" disabled={merging} onClick={() => onOpenChange(false)}>
            Batal
          </Button>
          <Button disabled={sources.length === 0 || merging} onClick={() => void merge()}>
            {merging ? "Menggabungkan…" : "Gabungkan BA kembar"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
