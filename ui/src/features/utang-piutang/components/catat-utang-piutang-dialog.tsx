import { useState } from "react";
import type * as React from "react";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Textarea } from "@/components/ui/textarea";
import { toCalendarDay } from "@/lib/calendar-day";
import { terbilang } from "@/lib/format";
import { toast } from "@/lib/toast";
import { useActiveParties, type PartyOption } from "../api/parties";
import type { NewUtangPiutang } from "../api/utang-piutang-service";
import { useCreateUtangPiutang } from "../api/utang-piutang-writes";
import { AmountInput } from "@/components/form/amount-input";

interface Draft {
  jenis: "utang" | "piutang";
  pihakType: "supplier" | "mill";
  pihak: PartyOption | null;
  nominal: number;
  tanggalTerjadi: string;
  jatuhTempo: string;
  keterangan: string;
}

const emptyDraft = (): Draft => ({
  jenis: "utang",
  pihakType: "supplier",
  pihak: null,
  nominal: 0,
  tanggalTerjadi: toCalendarDay(new Date()),
  jatuhTempo: "",
  keterangan: "",
});

function Row({ label, htmlFor, children }: { label: string; htmlFor?: string; children: React.ReactNode }) {
  return (
    <div className="grid gap-1.5">
      <Label htmlFor={htmlFor}>{label}</Label>
      {children}
    </div>
  );
}

/** The entry as the server stores it; a party is stored by its own name, a mill without its code. */
export function newEntryOf(d: Draft & { pihak: PartyOption }): NewUtangPiutang {
  const keterangan = d.keterangan.trim();
  return {
    jenis: d.jenis,
    pihakType: d.pihakType,
    pihakId: d.pihak.id,
    pihakNama: d.pihak.nama,
    nominalAwal: d.nominal,
    tanggalTerjadi: d.tanggalTerjadi,
    jatuhTempo: d.jatuhTempo || null,
    keterangan: keterangan || null,
  };
}

export function CatatUtangPiutangDialog({ onClose }: { onClose: () => void }) {
  const [d, setD] = useState<Draft>(emptyDraft);
  const set = (patch: Partial<Draft>) => setD((x) => ({ ...x, ...patch }));
  const parties = useActiveParties(d.pihakType, true);
  const create = useCreateUtangPiutang(() => {
    setD(emptyDraft());
    onClose();
  });
  const kindWord = d.pihakType === "supplier" ? "supplier" : "mill";

  const submit = () => {
    if (!d.pihak) return void toast.error("Pilih pihak (supplier/mill) dulu");
    if (d.nominal < 1) return void toast.error("Nominal harus > 0");
    create.mutate(newEntryOf({ ...d, pihak: d.pihak }));
  };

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
              <Select value={d.jenis} onValueChange={(v) => set({ jenis: v as Draft["jenis"] })}>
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
              <Select value={d.pihakType} onValueChange={(v) => set({ pihakType: v as Draft["pihakType"], pihak: null })}>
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
              <Input id="up-tanggal" type="date" value={d.tanggalTerjadi} onChange={(e) => set({ tanggalTerjadi: e.target.value })} />
            </Row>
            <Row label="Jatuh Tempo (opsional)" htmlFor="up-jatuh-tempo">
              <Input id="up-jatuh-tempo" type="date" value={d.jatuhTempo} onChange={(e) => set({ jatuhTempo: e.target.value })} />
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
          <Button disabled={create.isPending} onClick={submit}>
            {create.isPending ? "Menyimpan..." : "Simpan"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
