import type { AsetInput, AsetNonKas } from "../api/aset-non-kas-service";

// The non-cash asset dialog's rules: what it starts with, what it sends, what it refuses.

export const ASET_STATUSES = [
  { value: "aktif", label: "Aktif", className: "border-emerald-200 bg-emerald-50 text-emerald-700" },
  { value: "dijual", label: "Dijual", className: "border-sky-200 bg-sky-50 text-sky-700" },
  { value: "rusak", label: "Rusak", className: "border-amber-200 bg-amber-50 text-amber-800" },
  { value: "dihapus", label: "Dihapus", className: "border-red-200 bg-red-50 text-red-700" },
] as const;

export const statusOf = (status: string) => ASET_STATUSES.find((s) => s.value === status);

export interface AsetForm {
  nama: string;
  nominal: string;
  tanggalPerolehan: string;
  status: string;
  keterangan: string;
  /** The date and the note the user changed: cleared, they become null. */
  touched: { tanggalPerolehan: boolean; keterangan: boolean };
  /** What they started as, sent again when untouched. */
  initial: { tanggalPerolehan: string | null; keterangan: string | null };
}

export function formOf(aset?: AsetNonKas | null): AsetForm {
  const tanggal = aset ? (aset.tanggalPerolehan ?? null) : "";
  const keterangan = aset ? (aset.keterangan ?? null) : "";
  return {
    nama: aset?.nama ?? "",
    nominal: aset ? String(aset.nominal ?? 0) : "0",
    tanggalPerolehan: tanggal ?? "",
    status: aset?.status ?? "aktif",
    keterangan: keterangan ?? "",
    touched: { tanggalPerolehan: false, keterangan: false },
    initial: { tanggalPerolehan: tanggal, keterangan },
  };
}

/** The typed value; empty or unreadable counts as 0. */
export function nominalOf(text: string): number {
  const n = Number(text.trim());
  return text.trim() === "" || !Number.isFinite(n) ? 0 : n;
}

const field = (form: AsetForm, key: "tanggalPerolehan" | "keterangan"): string | null => {
  if (!form.touched[key]) return form.initial[key];
  return form[key] === "" ? null : form[key];
};

/** The five fields to send, or the refusal shown instead. */
export function asetPayload(form: AsetForm): { ok: true; aset: AsetInput } | { ok: false; error: string } {
  if (form.nama.trim() === "") return { ok: false, error: "Nama aset wajib diisi" };
  const nominal = nominalOf(form.nominal);
  if (nominal < 0) return { ok: false, error: "Nominal harus >= 0" };
  return {
    ok: true,
    aset: {
      nama: form.nama.trim(),
      nominal,
      tanggalPerolehan: field(form, "tanggalPerolehan"),
      status: form.status,
      keterangan: field(form, "keterangan"),
    },
  };
}

/** Σ value of the listed assets that are active, and how many they are. */
export function activeTotal(rows: readonly AsetNonKas[]): { total: number; count: number } {
  let total = 0;
  let count = 0;
  for (const r of rows) {
    if (r.status !== "aktif") continue;
    total += Number(r.nominal) || 0;
    count += 1;
  }
  return { total, count };
}
