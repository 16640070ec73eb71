import { z } from "zod";
import { toCalendarDay } from "@/lib/calendar-day";
import type { PartyOption } from "../api/parties";
import type { NewUtangPiutang } from "../api/utang-piutang-service";

const nominal = z.number().refine((n) => n >= 1, "Nominal harus > 0");

/** A new debt or receivable; its messages are shown one at a time, in this order. */
export const utangPiutangSchema = z.object({
  jenis: z.enum(["utang", "piutang"]),
  pihakType: z.enum(["supplier", "mill"]),
  pihak: z.custom<PartyOption | null>().refine((p): p is PartyOption => p !== null, "Pilih pihak (supplier/mill) dulu"),
  nominal,
  tanggalTerjadi: z.string(),
  jatuhTempo: z.string(),
  keterangan: z.string(),
});
export type UtangPiutangDraft = z.input<typeof utangPiutangSchema>;

export const emptyUtangPiutang = (): UtangPiutangDraft => ({
  jenis: "utang",
  pihakType: "supplier",
  pihak: null,
  nominal: 0,
  tanggalTerjadi: toCalendarDay(new Date()),
  jatuhTempo: "",
  keterangan: "",
});

/** The entry as the server stores it; a party is stored by its own name, a mill without its code. */
export function newEntryOf(d: UtangPiutangDraft & { pihak: PartyOption }): NewUtangPiutang {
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

/** One instalment; the amount input itself keeps it at or below what is left. */
export const cicilanSchema = z.object({ tanggal: z.string(), nominal, catatan: z.string() });
export type CicilanDraft = z.input<typeof cicilanSchema>;
