import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@/shell", () => ({ invoke: vi.fn() }));

import { invoke } from "@/shell";
import { isDayBlocked, kasService, reshapeRekapSaldoHarian } from "./kas-service";

beforeEach(() => vi.mocked(invoke).mockReset().mockResolvedValue({ success: true } as never));

const lastCall = () => vi.mocked(invoke).mock.calls.at(-1);

describe("kasService key mapping", () => {
  it.each([
    [
      "ambilModal, empty texts as null",
      () => kasService.ambilModal({ tanggal: "2026-12-17", jumlah: 1_500_000, bankAccountId: "", keterangan: "", bukti: "", createdBy: "u1" }),
      "ambil_modal",
      { args: { tanggal: "2026-12-17", jumlah: 1_500_000, bank_account_id: null, keterangan: null, bukti: null, created_by: "u1" } },
    ],
    [
      "ambilModal, given texts as they are",
      () => kasService.ambilModal({ tanggal: "2026-12-17", jumlah: 5, bankAccountId: "b1", keterangan: " ", bukti: "/u/x.png", createdBy: "u1" }),
      "ambil_modal",
      { args: { tanggal: "2026-12-17", jumlah: 5, bank_account_id: "b1", keterangan: " ", bukti: "/u/x.png", created_by: "u1" } },
    ],
    [
      "ambilModal with the key of the user's action",
      () =>
        kasService.ambilModal(
          { tanggal: "2026-12-17", jumlah: 5, bankAccountId: "b1", keterangan: "", bukti: "/u/x.png", createdBy: "u1" },
          "aksi-0123456789",
        ),
      "ambil_modal",
      {
        idempotencyKey: "aksi-0123456789",
        args: { tanggal: "2026-12-17", jumlah: 5, bank_account_id: "b1", keterangan: null, bukti: "/u/x.png", created_by: "u1" },
      },
    ],
    [
      "transferKas",
      () =>
        kasService.transferKas({
          tanggal: "2026-12-17",
          dariKategoriAlokasiModalId: "k1",
          keKategoriAlokasiModalId: "k2",
          jumlah: 2_500_000,
          keterangan: "",
          createdBy: "u1",
        }),
      "transfer_kas",
      {
        args: {
          tanggal: "2026-12-17",
          dari_kategori_alokasi_modal_id: "k1",
          ke_kategori_alokasi_modal_id: "k2",
          jumlah: 2_500_000,
          keterangan: null,
          bukti: null,
          created_by: "u1",
        },
      },
    ],
    [
      "pengeluaranOperasional, no method is cash",
      () =>
        kasService.pengeluaranOperasional({ tanggal: "2026-12-17", kategori: "Gaji", kategoriTransaksiId: "", metodeBayar: "", jumlah: 300_000, bukti: "/u/p.png", createdBy: "u1" }),
      "pengeluaran_operasional",
      {
        args: {
          tanggal: "2026-12-17",
          kategori: "Gaji",
          kategori_transaksi_id: null,
          metode_bayar: "cash",
          jumlah: 300_000,
          keterangan: null,
          bukti: "/u/p.png",
          created_by: "u1",
        },
      },
    ],
    [
      "pengeluaranOperasional by transfer",
      () =>
        kasService.pengeluaranOperasional({ tanggal: "2026-12-17", kategori: "ATK", kategoriTransaksiId: "t1", metodeBayar: "transfer", jumlah: 1, bukti: "/b", createdBy: "u2" }),
      "pengeluaran_operasional",
      { args: { tanggal: "2026-12-17", kategori: "ATK", kategori_transaksi_id: "t1", metode_bayar: "transfer", jumlah: 1, keterangan: null, bukti: "/b", created_by: "u2" } },
    ],
    [
      "transferInternal, every optional empty as null",
      () => kasService.transferInternal({ tanggal: "2026-12-17", jumlah: 10, companyBankAccountId: "cb", namaRelasi: "", namaRekening: "", keterangan: "", bukti: "", titipDanaSupplierId: "" }),
      "transfer_internal",
      {
        args: {
          tanggal: "2026-12-17",
          jumlah: 10,
          nama_relasi: null,
          nama_rekening: null,
          company_bank_account_id: "cb",
          keterangan: null,
          bukti: null,
          titip_dana_supplier_id: null,
        },
      },
    ],
    ["getKas", () => kasService.getKas(), "get_kas", { id: null, filters: null }],
    ["calculateSaldoAfter, 0 as null", () => kasService.calculateSaldoAfter(1000, 0, 500), "calculate_saldo_after", { saldoSekarang: 1000, debit: null, kredit: 500 }],
    ["validateSaldoCukup", () => kasService.validateSaldoCukup(100, 50), "validate_saldo_cukup", { saldoSekarang: 100, jumlahKeluar: 50 }],
    ["tutupBuku in args", () => kasService.tutupBuku("2026-12-16"), "tutup_buku", { args: { tanggal: "2026-12-16" } }],
    ["getTutupBukuBlocking at the top", () => kasService.getTutupBukuBlocking("2026-12-17"), "get_tutup_buku_blocking", { tanggal: "2026-12-17" }],
  ])("%s", async (_name, call, cmd, args) => {
    await call();
    expect(lastCall()).toEqual([cmd, args]);
  });

  it("getKasById fails on an empty answer", async () => {
    vi.mocked(invoke).mockResolvedValue([] as never);
    await expect(kasService.getKasById("x")).rejects.toThrow("Kas not found");
  });
});

describe("reshapeRekapSaldoHarian", () => {
  it("takes the other names, keeps a debit of 0 beside totalDebit", () => {
    const r = reshapeRekapSaldoHarian({
      tanggal: "2026-12-17",
      kategoriAlokasiModal: [
        { kategoriAlokasiModalId: "k1", nama: "KAS VARLO", sisaAwal: 100, debit: 0, totalDebit: 50, totalKredit: 20, sisaAkhir: 80 },
        { kasId: "k2", kasNama: "BBM", saldoAwal: 0, sisaAwal: 7, kredit: 0, totalKredit: 9 },
      ],
      totalSaldo: 0,
      totalSaldoAkhir: 99,
    });
    expect(r.kas).toEqual([
      { kasId: "k1", nama: "KAS VARLO", saldoAwal: 100, debit: 0, kredit: 20, saldoAkhir: 80, transaksi: [] },
      { kasId: "k2", nama: "BBM", saldoAwal: 7, debit: 0, kredit: 0, saldoAkhir: 0, transaksi: [] },
    ]);
    expect(r.totalSaldo).toBe(0);
    expect(r.modalMasuk).toEqual([]);
  });

  it("falls back to totalSaldoAkhir then totalSisa, and reads nothing from a non-object", () => {
    expect(reshapeRekapSaldoHarian({ totalSaldoAkhir: 0, totalSisa: 42 }).totalSaldo).toBe(42);
    expect(reshapeRekapSaldoHarian(null)).toEqual({ tanggal: undefined, modalMasuk: [], kas: [], totalSaldo: 0, totalSaldoAwal: undefined, yangTerpakai: undefined });
  });
});

describe("isDayBlocked", () => {
  it.each([
    [{ canTransact: false }, true],
    [{ canTransact: true }, false],
    [{}, false],
    [{ canTransact: "false" }, false],
    [{ canTransact: 0 }, false],
    [null, false],
    [undefined, false],
  ])("%j blocks: %s", (answer, blocked) => {
    expect(isDayBlocked(answer as never)).toBe(blocked);
  });
});
