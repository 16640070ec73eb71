import { describe, expect, it } from "vitest";
import { missingOnServer, periodeLength, pesanBlokir, progressText, quickRanges, reasonChips } from "./unduh";

const base = { isOnline: true, kategori: ["reflas"], from: "2024-01-01", to: "2024-01-31", listFailed: false };

describe("unduh data rules", () => {
  it.each([
    [{ isOnline: false, kategori: [], from: "2024-02-01", to: "2024-01-01", listFailed: true }, "Perlu koneksi online — berkas diambil dari server."],
    [{ kategori: [], from: "2024-02-01", to: "2024-01-01", listFailed: true }, "Pilih minimal satu jenis berkas."],
    [{ from: "", listFailed: true }, "Pilih tanggal dari dan sampai."],
    [{ from: "2024-02-01", to: "2024-01-01", listFailed: true }, "Tanggal dari tidak boleh lebih besar dari tanggal sampai."],
    [{ from: "2024-01-01", to: "2025-01-02", listFailed: true }, "Rentang maksimal 366 hari. Persempit periodenya."],
    [{ listFailed: true }, "Gagal mengambil daftar berkas. Cek koneksi lalu coba lagi."],
    [{ from: "2024-01-01", to: "2025-01-01" }, null],
    [{ from: "2024-03-05", to: "2024-03-05" }, null],
  ])("%o blocks with %s", (over, text) => {
    expect(pesanBlokir({ ...base, ...over })).toBe(text);
  });

  it("counts days between UTC midnights", () => {
    expect(periodeLength("2024-01-01", "2025-01-01")).toBe(366);
    expect(periodeLength("2024-01-01", "2025-01-02")).toBe(367);
    expect(periodeLength("2024-01-01", "x")).toBeNull();
  });

  it("groups reasons by count, ties in first appearance", () => {
    const f = (alasan: string) => ({ alasan });
    const chips = reasonChips([f("b"), f("a"), f("c"), f("a"), f("b"), f("a"), f("c"), f("b"), f("c"), f("d")]);
    expect(chips).toEqual([
      { alasan: "b", count: 3 },
      { alasan: "a", count: 3 },
      { alasan: "c", count: 3 },
      { alasan: "d", count: 1 },
    ]);
    expect(missingOnServer([f("Berkas tidak ada di server (perlu di-upload ulang)"), f("Koneksi ke server gagal")])).toBe(1);
  });

  it("the quick ranges and the progress text", () => {
    const r = quickRanges(new Date(2026, 2, 15));
    expect(r.map((x) => [x.from, x.to])).toEqual([
      ["2026-03-09", "2026-03-15"],
      ["2026-03-01", "2026-03-31"],
      ["2026-02-01", "2026-02-28"],
    ]);
    expect(progressText(null).text).toBe("Menyiapkan...");
    expect(progressText({ selesai: 1200, total: 2400 })).toEqual({ percent: 50, text: "1.200 / 2.400 berkas (50%)" });
  });
});
