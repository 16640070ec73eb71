import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { buildMemoPdf, memoFileName } from "./memo-pdf";

// The memo built as the page builds it, then read back the way a user's PDF reader would.

const work = fs.mkdtempSync(path.join(os.tmpdir(), "memo-pdf-"));
async function readBack(report: unknown, opts: Partial<Parameters<typeof buildMemoPdf>[1]> = {}) {
  const bytes = await buildMemoPdf(report, { tanggal: "2025-01-30", debitur: "PT Sawit Jaya, CV Maju", approval: null, ...opts });
  const file = path.join(work, `memo-${Math.random().toString(36).slice(2)}.pdf`);
  fs.writeFileSync(file, bytes);
  const text = execFileSync("pdftotext", ["-layout", file, "-"], { encoding: "utf8" });
  const info = execFileSync("pdfinfo", [file], { encoding: "utf8" });
  return { text, info, pages: Number(/Pages:\s+(\d+)/.exec(info)?.[1]) };
}
const lines = (text: string) => text.split("\n").map((l) => l.trim().replace(/\s+/g, " "));
const lineWith = (text: string, start: string) => lines(text).find((l) => l.startsWith(start)) ?? "";

const REPORT = {
  danaMasuk: [
    { tanggal: "2025-01-30T00:00:00Z", asalDana: "Ambil Modal", jumlah: 5_000_000, keterangan: "BRI" },
    { tanggal: "30-01-2025", asalDana: "Transfer Keluar Non-TBS", jumlah: 2_000_000, keterangan: null },
  ],
  danaKeluarModal: [
    { no: 9, relasi: "Kas Peron Mandau", jumlahDibayar: 1_500_000, tgl: "2025-01-30", keterangan: "Alokasi" },
    { relasi: "Kas BBM", jumlahDibayar: 250_000.5, tgl: "2025-01-30" },
  ],
  pengeluaranOperasional: [
    { kategoriNama: "ATK", jumlah: 75_000, keterangan: "Kertas", buktiFile: "/uploads/atk.png" },
    { kategoriNama: "Listrik", jumlah: 120_000, keterangan: "PLN", buktiFile: null },
  ],
  transferKeluarReflas: [{ relasi: "Budi", nama_rekening: "BRI 123", jumlah: 3_000_000, jenis_transfer: "Transfer", tanggalNota: "2025-01-29", bukti_file: "/uploads/tf.png" }],
  transferInternal: [{ relasi: "Kas Varlo", namaRekening: "Kas BBM", jumlah: 400_000, jenisTransfer: "Antar kas internal", tanggal: "2025-01-30" }],
  realisasi: [
    { id: "r1", kategoriNama: "KAS VARLO", isDefaultKategori: true, selisih: -10_188_000 },
    { id: "r2", kategoriNama: "BBM", isDefaultKategori: false, selisih: -20_000_000 },
  ],
  summary: { saldoKas: 160_188_000, jumlahUangYangAda: 150_000_000, akumulasiB: 999 },
};

describe("the daily report's memo", () => {
  it("reads back with its sections in order, the blank rows, the totals and the proof marks", async () => {
    const { text, info, pages } = await readBack(REPORT);
    expect(info).toMatch(/Page size:\s+595\.2\d? x 841\.8\d? pts \(A4\)/);
    expect(pages).toBe(1);
    const order = [
      "LAPORAN HARIAN TRANSAKSI PENYERTAAN MODAL REFLAS DAN PERON",
      "RUMUS PATENT BOSS 21-11-2023",
      "DANA MASUK",
      "DANA KELUAR UNTUK MODAL",
      "DANA KELUAR UNTUK BAYAR REFLAS (TUNAI)",
      "PENGELUARAN OPERASIONAL",
      "Realisasi & Uang Yang Ada",
      "DANA KELUAR UNTUK BAYAR REFLAS (TRANSFER)",
    ];
    const at = order.map((h) => text.indexOf(h));
    expect(at.every((p) => p >= 0)).toBe(true);
    expect([...at].sort((a, b) => a - b)).toEqual(at);
    expect(text).not.toContain("TRANSFER INTERNAL (NON-TBS)");
    expect(text).toContain("TANGGAL MEMO : 30/01/2025");
    expect(lineWith(text, "DEBITUR :")).toContain("PT Sawit Jaya, CV Maju");

    expect(lineWith(text, "30/01/2025 Ambil Modal")).toBe("30/01/2025 Ambil Modal 5.000.000 BRI");
    expect(lineWith(text, "— Transfer Keluar Non-TBS")).toBe("— Transfer Keluar Non-TBS 2.000.000 —");
    expect(lineWith(text, "JUMLAH MASUK")).toBe("JUMLAH MASUK 5.000.000");
    // Numbered by position whatever `no` says, then three blank rows numbered on.
    expect(lineWith(text, "1 Kas Peron Mandau")).toBe("1 Kas Peron Mandau 1.500.000 30/01/2025 Alokasi");
    expect(lineWith(text, "2 Kas BBM")).toBe("2 Kas BBM 250.001 30/01/2025 —");
    expect(["3", "4", "5"].every((n) => lines(text).includes(n))).toBe(true);
    expect(lineWith(text, "TOTAL BAYAR REFLAS 1.750.001")).toBe("TOTAL BAYAR REFLAS 1.750.001");
    expect(lineWith(text, "1 ATK")).toBe("1 ATK 75.000 Kertas ✓");
    expect(lineWith(text, "2 Listrik")).toBe("2 Listrik 120.000 PLN —");
    expect(lineWith(text, "TOTAL PENGELUARAN OPERASIONAL")).toBe("TOTAL PENGELUARAN OPERASIONAL 195.000");
    expect(lineWith(text, "SALDO KAS (Sistem)")).toBe("SALDO KAS (Sistem) 160.188.000");
    expect(lineWith(text, "JUMLAH UANG YANG ADA")).toBe("JUMLAH UANG YANG ADA 150.000.000");
    expect(lineWith(text, "SELISIH KAS UTAMA")).toBe("SELISIH KAS UTAMA -10.188.000");
    expect(lineWith(text, "Budi")).toBe("Budi BRI 123 3.000.000 Transfer 29/01/2025 — ✓");
    expect(lineWith(text, "JUMLAH TOTAL")).toBe("JUMLAH TOTAL 3.000.000");
    expect(text).not.toContain("Disetujui oleh:");
  });

  it("prints an empty day with dashes, zeros and the blank rows 1–3 and 1–2", async () => {
    const { text } = await readBack({}, { debitur: "  " });
    expect(lineWith(text, "DEBITUR :")).toMatch(/^DEBITUR : - /);
    expect(lineWith(text, "— — — —")).toBe("— — — —");
    expect(lineWith(text, "JUMLAH MASUK")).toBe("JUMLAH MASUK 0");
    expect(lines(text).filter((l) => ["1", "2", "3"].includes(l))).toEqual(["1", "2", "3", "1", "2"]);
    expect(lineWith(text, "— — — — —")).toBe("— — — — —");
    expect(lineWith(text, "SELISIH KAS UTAMA")).toBe("SELISIH KAS UTAMA 0");
  });

  it("adds the non-TBS section for transfers out and the owner's check at the foot", async () => {
    const report = {
      ...REPORT,
      transferInternal: [
        ...REPORT.transferInternal,
        { relasi: "Toko Tani", namaRekening: "BCA 9", jumlah: 2_000_000, jenisTransfer: "Transfer Keluar Non-TBS", tanggal: "2025-01-30T08:00:00Z" },
      ],
    };
    const approval = { approvedByNama: "Pemilik Usaha", approvedAt: "2025-01-30T09:15:00", catatan: "Cocok" };
    const { text } = await readBack(report, { approval });
    expect(text.indexOf("TRANSFER INTERNAL (NON-TBS)")).toBeGreaterThan(text.indexOf("DANA KELUAR UNTUK BAYAR REFLAS (TRANSFER)"));
    expect(lineWith(text, "Toko Tani")).toBe("Toko Tani BCA 9 2.000.000 Transfer Keluar Non-TBS 30/01/2025 — —");
    expect(lines(text).filter((l) => l.startsWith("JUMLAH TOTAL"))).toEqual(["JUMLAH TOTAL 3.000.000", "JUMLAH TOTAL 2.000.000"]);
    expect(text).not.toContain("Kas Varlo");
    const foot = lines(text.slice(text.indexOf("Disetujui oleh:")));
    expect(foot.slice(0, 4)).toEqual(["Disetujui oleh:", "Pemilik Usaha", "Pada 30 Jan 2025 09:15", "Catatan: Cocok"]);
  });

  it("continues on further pages for a long day", async () => {
    const many = Array.from({ length: 60 }, (_, i) => ({ relasi: `Relasi ${i + 1}`, jumlahDibayar: 1000 * (i + 1), tgl: "2025-01-30" }));
    const { text, pages } = await readBack({ danaKeluarModal: many, danaKeluarReflasTunai: many });
    expect(pages).toBeGreaterThan(1);
    expect(lineWith(text, "60 Relasi 60")).toBe("60 Relasi 60 60.000 30/01/2025 —");
    expect(lineWith(text, "TOTAL BAYAR REFLAS 1.830.000")).toBe("TOTAL BAYAR REFLAS 1.830.000");
  });

  it("is saved under the day written as eight digits", () => {
    expect(memoFileName("2025-01-30")).toBe("Memo-Laporan-Harian-20250130.pdf");
  });
});
