import { describe, expect, it } from "vitest";
import { cellText, formatLaporanAmount, isDefaultRealisasi, laporanFigures, memoDate } from "./laporan-harian";

// The report's derived figures over small fixtures: what the screen's cards and the memo add up.

describe("the daily report's figures", () => {
  const cases: { name: string; report: unknown; expect: Partial<ReturnType<typeof laporanFigures>> }[] = [
    {
      name: "JUMLAH MASUK leaves out a transfer out and tells so",
      report: {
        danaMasuk: [
          { asalDana: "Ambil Modal", jumlah: 5_000_000 },
          { asalDana: "Transfer Keluar Non-TBS", jumlah: 2_000_000 },
        ],
      },
      expect: { jumlahMasuk: 5_000_000, masukHasNonTbs: true },
    },
    {
      name: "selisih kas utama adds the default realisations only, whatever akumulasiB says",
      report: {
        realisasi: [
          { isDefaultKategori: true, selisih: -10_188_000 },
          { isDefaultKategori: false, selisih: -20_000_000 },
        ],
        summary: { akumulasiB: 123 },
      },
      expect: { selisihKasUtama: -10_188_000 },
    },
    { name: "without realisations selisih kas utama is akumulasiB", report: { realisasi: [], summary: { akumulasiB: -5000 } }, expect: { selisihKasUtama: -5000 } },
    {
      name: "realisations that are none of the default categories give 0, not akumulasiB",
      report: { realisasi: [{ isDefaultKategori: false, selisih: -1 }], summary: { akumulasiB: 77 } },
      expect: { selisihKasUtama: 0 },
    },
    {
      name: "saldo kas and uang yang ada fall back through akumulasiA, a null counting as missing",
      report: { summary: { saldoKas: null, akumulasiA: 900, jumlahUangYangAda: null } },
      expect: { saldoKas: 900, uangYangAda: 900 },
    },
    {
      name: "uang yang ada falls back to saldo kas",
      report: { summary: { saldoKas: 400, akumulasiA: 900 } },
      expect: { saldoKas: 400, uangYangAda: 400 },
    },
    {
      name: "a report without lists or summary is all zeros",
      report: { danaMasuk: "x", summary: null },
      expect: { jumlahMasuk: 0, totalModal: 0, totalTunai: 0, totalOperasional: 0, totalTransfer: 0, totalNonTbs: 0, saldoKas: 0, uangYangAda: 0, selisihKasUtama: 0, danaMasuk: [] },
    },
    {
      name: "totals skip amounts that are missing or not numbers",
      report: {
        danaKeluarModal: [{ jumlahDibayar: 1000 }, { jumlahDibayar: "2000" }, {}],
        danaKeluarReflasTunai: [{ jumlahDibayar: 300 }, { jumlahDibayar: 200.5 }],
        pengeluaranOperasional: [{ jumlah: 75_000 }, { jumlah: null }],
      },
      expect: { totalModal: 1000, totalTunai: 500.5, totalOperasional: 75_000 },
    },
  ];
  it.each(cases)("$name", ({ report, expect: want }) => {
    expect(laporanFigures(report)).toMatchObject(want);
  });

  it("reads snake_case transfer rows and keeps the moves between own cash boxes out of the non-TBS list", () => {
    const f = laporanFigures({
      transferKeluarReflas: [{ relasi: "Budi", nama_rekening: "BRI 1", jenis_transfer: "Transfer", bukti_file: "/uploads/a.png", jumlah: 3_000_000 }],
      transferInternal: [
        { namaRekening: "Kas BBM", jenisTransfer: "Antar kas internal", jumlah: 400_000 },
        { nama_rekening: "BCA 9", jenis_transfer: "Transfer Keluar Non-TBS", bukti: "/uploads/b.png", jumlah: 2_000_000 },
      ],
    });
    expect(f.transferKeluarReflas[0]).toMatchObject({ namaRekening: "BRI 1", jenisTransfer: "Transfer", buktiFile: "/uploads/a.png" });
    expect(f.transferNonTbs).toHaveLength(1);
    expect(f.transferNonTbs[0]).toMatchObject({ namaRekening: "BCA 9", buktiFile: "/uploads/b.png" });
    expect([f.totalTransfer, f.totalNonTbs]).toEqual([3_000_000, 2_000_000]);
    expect(laporanFigures({ transferInternal: [{ jenisTransfer: "Antar kas internal" }] }).transferNonTbs).toEqual([]);
  });

  it.each([
    [{ isDefaultKategori: true }, true],
    [{ isDefaultKategori: false, keterangan: "Realisasi default" }, false],
    [{ keterangan: "Ini REALISASI Default kas utama" }, true],
    [{ isDefaultKategori: "ya", keterangan: "realisasi default" }, true],
    [{ keterangan: "realisasi" }, false],
    [{}, false],
  ])("a realisation %o counts as default: %s", (row, want) => {
    expect(isDefaultRealisasi(row)).toBe(want);
  });
});

describe("how the report writes its cells", () => {
  it.each([
    [1_500_000, "1.500.000"],
    [-10_188_000.5, "-10.188.001"],
    [-0.4, "0"],
    [2.5, "3"],
    [null, "0"],
    ["12", "0"],
  ])("the amount %s reads %s", (v, want) => {
    expect(formatLaporanAmount(v)).toBe(want);
  });
  it.each([
    ["2025-01-30T00:00:00Z", "30/01/2025"],
    ["  2025-01-30", "30/01/2025"],
    ["30-01-2025", "—"],
    ["2025-1-30", "—"],
    [null, "—"],
  ])("the memo date %s reads %s", (v, want) => {
    expect(memoDate(v)).toBe(want);
  });
  it("writes a missing or blank text as a dash", () => {
    expect([cellText(undefined), cellText("  "), cellText("ATK"), cellText(7)]).toEqual(["—", "—", "ATK", "7"]);
  });
});
