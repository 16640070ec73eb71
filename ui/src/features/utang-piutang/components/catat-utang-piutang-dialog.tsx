import type * as React from "react";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Textarea } from "@/components/ui/textarea";
import { DateField } from "@/components/ui/date-field";
import { AmountInput } from "@/components/form/amount-input";
import { CHECKED_ON_SUBMIT, toastFirstMessage, useZodForm } from "@/components/form/use-zod-form";
import { terbilang } from "@/lib/format";
import { useActiveParties } from "../api/parties";
import { useCreateUtangPiutang } from "../api/utang-piutang-writes";
import { emptyUtangPiutang, newEntryOf, utangPiutangSchema, type UtangPiutangDraft } from "../lib/utang-forms";

function Row({ label, htmlFor, children }: { label: string; htmlFor?: string; children: React.ReactNode }) {
  return (
    <div className="grid gap-1.5">
      <Label htmlFor={htmlFor}>{label}</Label>
      {children}
    </div>
  );
}

export function CatatUtangPiutangDialog({ onClose }: { onClose: () => void }) {
  const form = useZodForm(utangPiutangSchema, { defaultValues: emptyUtangPiutang(), ...CHECKED_ON_SUBMIT });
  const d = form.watch();
  const set = (patch: Partial<UtangPiutangDraft>) => {
    for (const [key, value] of Object.entries(patch)) form.setValue(key as keyof UtangPiutangDraft, value as never);
  };
  const parties = useActiveParties(d.pihakType, true);
  const create = useCreateUtangPiutang(() => {
    form.reset(emptyUtangPiutang());
    onClose();
  });
  const kindWord = d.pihakType === "supplier" ? "supplier" : "mill";

  // The schema's first message is told in a toast, in the order of the fields.
  const submit = form.handleSubmit((v) => create.mutate(newEntryOf(v)), toastFirstMessage);

  return (
    <Dialog open onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="sm:max-w-[520px]">
        <DialogHeader>
          <DialogTitle>Catat Utang / Piutang</DialogTitle>
          <DialogDescription>Tambahkan utang baru ke supplier/mill atau piutang yang belum dibayar.</DialogDescription>
        </DialogHeader>
        <div className="grid gap-4">
          <div className="grid grid-cols-2 gap-3">
            <Row label="Jenis">
              <Select value={d.jenis} onValueChange={(v) => set({ jenis: v as UtangPiutangDraft["jenis"] })}>
                <SelectTrigger className="w-full" aria-label="Jenis">
                  <SelectValue />
                </SelectTrigger>
                <SelectContent>
                  <SelectItem value="utang">Utang (kita berhutang)</SelectItem>
                  <SelectItem value="piutang">Piutang (dipiutangkan)</SelectItem>
                </SelectContent>
              </Select>
            </Row>
            <Row label="Pihak">
              <Select value={d.pihakType} onValueChange={(v) => set({ pihakType: v as UtangPiutangDraft["pihakType"], pihak: null })}>
                <SelectTrigger className="w-full" aria-label="Pihak">
                  <SelectValue />
                </SelectTrigger>
                <SelectContent>
                  <SelectItem value="supplier">Supplier</SelectItem>
                  <SelectItem value="mill">Mill</SelectItem>
                </SelectContent>
              </Select>
            </Row>
          </div>
          <SearchableSelect
            label={d.pihakType === "supplier" ? "Pilih Supplier" : "Pilih Mill"}
            items={parties.data ?? []}
            value={d.pihak?.id}
            onSelect={(id) => set({ pihak: (parties.data ?? []).find((p) => p.id === id) ?? null })}
            placeholder={`Cari ${kindWord}...`}
            searchPlaceholder={`Cari ${kindWord}...`}
            emptyMessage={`Tidak ada ${kindWord} ditemukan.`}
            itemKey={(p) => p.id}
            itemLabel={(p) => (d.pihakType === "mill" && p.kode ? `${p.kode} — ${p.nama}` : p.nama)}
          />
          <Row label="Nominal (Rp)" htmlFor="up-nominal">
            <AmountInput id="up-nominal" placeholder="0" value={d.nominal} onValue={(nominal) => set({ nominal })} />
            {d.nominal > 0 && <p className="text-xs italic text-muted-foreground">{terbilang(d.nominal)}</p>}
          </Row>
          <div className="grid grid-cols-2 gap-3">
            <Row label="Tanggal Terjadi" htmlFor="up-tanggal">
              <DateField id="up-tanggal" value={d.tanggalTerjadi} onChange={(v) => set({ tanggalTerjadi: v })} />
            </Row>
            <Row label="Jatuh Tempo (opsional)" htmlFor="up-jatuh-tempo">
              <DateField id="up-jatuh-tempo" value={d.jatuhTempo} onChange={(v) => set({ jatuhTempo: v })} />
            </Row>
          </div>
          <Row label="Keterangan (opsional)" htmlFor="up-keterangan">
            <Textarea
              id="up-keterangan"
              rows={2}
              maxLength={1000}
              placeholder="Contoh: sisa pembayaran TBS Mei..."
              value={d.keterangan}
              onChange={(e) => set({ keterangan: e.target.value })}
            />
          </Row>
        </div>
        <DialogFooter>
          <Button variant="outline" disabled={create.isPending} onClick={onClose}>
            Batal
          </Button>
          <Button disabled={create.isPending} onClick={() => void submit()}>
            {create.isPending ? "Menyimpan..." : "Simpan"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
