// The create-nota argument builder with the price tables' own lookups, over a fake back end.
import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@/shell", () => ({ invoke: vi.fn() }));

import { invoke } from "@/shell";
import { findHargaBrondolanForDate, findHargaTbsForDate } from "@/entities/harga/api";
import { buildCreateNotaArgs, type CreateNotaInput, type CreateNotaRowInput } from "./create-nota-args";

const prices = { findHargaTbsForDate, findHargaBrondolanForDate };
const M1 = "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c11"; // prices on the 1st and the 10th
const M2 = "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c12"; // no price at all
const R1 = "9d1e2f3a-4b5c-4d6e-8f70-81a2b3c4d500";
const TBS = [
  { id: "t1", millId: M1, tanggal: "2025-01-01", hargaKontrak: 3200, hargaKeSupplier: 3050 },
  { id: "t2", millId: M1, tanggal: "2025-01-10", hargaKontrak: 3300, hargaKeSupplier: 3150 },
];
const BRONDOLAN = [{ id: "b1", millId: M1, tanggal: "2025-01-01", hargaKontrak: 2100, hargaKeSupplier: 1950 }];

type Filters = { millId?: string; tanggalFrom?: string; tanggalTo?: string; limit?: number; sortOrder?: string };
const uploads: { imageType: string; date: string; fileName: string }[] = [];

// A back end with the two price tables and a photo store; "slow-" files take longer to store,
// "offline-" files land in the pending store.
function serve() {
  vi.mocked(invoke).mockImplementation((async (cmd: string, args: Record<string, unknown>) => {
    if (cmd === "get_harga_tbs" || cmd === "get_harga_brondolan") {
      const f = (args.filters ?? {}) as Filters;
      let out = (cmd === "get_harga_tbs" ? TBS : BRONDOLAN).filter(
        (r) => r.millId === f.millId && (!f.tanggalFrom || r.tanggal >= f.tanggalFrom) && (!f.tanggalTo || r.tanggal <= f.tanggalTo),
      );
      if (f.sortOrder === "desc") out = [...out].sort((a, b) => b.tanggal.localeCompare(a.tanggal));
      return out.slice(0, f.limit ?? 10);
    }
    if (cmd === "upload_image") {
      const fileName = String(args.fileName);
      uploads.push({ imageType: String(args.imageType), date: String(args.date), fileName });
      if (fileName.startsWith("slow-")) await new Promise((r) => setTimeout(r, 30));
      return fileName.startsWith("offline-")
        ? { url: "pending://0b7f2c1e-8a3d-4c5b-9e6f-1a2b3c4d5e6f", filename: fileName, offline: true }
        : { url: `/uploads/${args.imageType}/${fileName}`, filename: fileName };
    }
    throw new Error(`unexpected command ${cmd}`);
  }) as never);
}

beforeEach(() => {
  vi.mocked(invoke).mockReset();
  uploads.length = 0;
  serve();
});

const photo = (name: string, size = 10, type = "image/jpeg") => new File([new Uint8Array(size)], name, { type });

const row = (over: Partial<CreateNotaRowInput> = {}): CreateNotaRowInput => ({
  noReflas: "RF-25-101",
  tanggalReflas: new Date(2025, 0, 10),
  millId: M1,
  beratNetto: 4200,
  gradingPersen: 2.5,
  insentifHarga: 0,
  fotoReflas: "/uploads/reflas/a.jpg",
  ...over,
});

const form = (reflasBaru: CreateNotaRowInput[], over: Partial<CreateNotaInput> = {}): CreateNotaInput => ({
  tanggalNota: new Date(2025, 0, 12),
  supplierId: "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b21",
  fotoNota: null,
  reflasBaru,
  potongan: [],
  ...over,
});

const priceCalls = () => vi.mocked(invoke).mock.calls.filter((c) => c[0] === "get_harga_tbs").length;

describe("the TBS price of a row", () => {
  it.each([
    ["a known delivery keeps its own price, unasked", row({ id: R1, hargaTbs: 3100 }), 3100, 0],
    ["a known delivery without a price takes that day's price", row({ id: R1, hargaTbs: 0 }), 3150, 1],
    ["a day without a price takes the latest earlier one", row({ id: R1, tanggalReflas: new Date(2025, 0, 5) }), 3050, 2],
    ["a new delivery's own price is replaced by the table's", row({ hargaTbs: 5000 }), 3150, 1],
  ])("%s", async (_name, r, hargaTbs, asked) => {
    const args = await buildCreateNotaArgs(form([r]), "token", prices);
    expect(args.reflasBaru[0]?.hargaTbs).toBe(hargaTbs);
    expect(priceCalls()).toBe(asked);
  });

  it.each([
    ["a mill without any price", row({ noReflas: "RF-25-104", millId: M2 })],
    ["a day before the first price", row({ noReflas: "RF-25-104", tanggalReflas: new Date(2024, 11, 31) })],
    ["a known delivery with price 0 and nothing in the table", row({ id: R1, noReflas: "RF-25-104", millId: M2, hargaTbs: 0 })],
  ])("%s refuses the nota, naming the delivery, before any upload", async (_name, r) => {
    const rows = [row({ fotoReflas: photo("a.jpg") }), { ...r, fotoReflas: photo("b.jpg") }];
    await expect(buildCreateNotaArgs(form(rows), "token", prices)).rejects.toThrow(/^Harga TBS untuk reflas RF-25-104 tanggal .* belum ada/);
    expect(uploads).toEqual([]);
  });

  it("the brondolan price comes from its own table, 0 when it has none", async () => {
    const args = await buildCreateNotaArgs(form([row(), row({ noReflas: "RF-25-102", hargaBrondolan: 1800 })]), "token", prices);
    expect(args.reflasBaru.map((r) => r.hargaBrondolan)).toEqual([1950, 1800]);
  });
});

describe("photos", () => {
  it.each([
    ["a stored path is sent as it is", "/uploads/reflas/a.jpg", "/uploads/reflas/a.jpg"],
    ["the stand-in for a missing photo is never sent", "/placeholder/reflas.png", undefined],
    ["a path still waiting in the offline store is never sent", "pending://0b7f2c1e-8a3d-4c5b-9e6f-1a2b3c4d5e6f", undefined],
    ["a file is uploaded and its address sent", photo("a.jpg"), "/uploads/reflas/a.jpg"],
    ["a file that lands in the offline store is not sent", photo("offline-a.jpg"), undefined],
  ])("%s", async (_name, fotoReflas, expected) => {
    const args = await buildCreateNotaArgs(form([row({ fotoReflas, fotoSuratJalan: "/placeholder/sj.png" })]), "token", prices);
    expect(args.reflasBaru[0]?.existingFotoReflasPath).toBe(expected);
    expect(args.reflasBaru[0]).not.toHaveProperty("existingFotoSuratJalanPath");
  });

  it("only files are uploaded, each with its kind and day", async () => {
    const rows = [
      row({ fotoReflas: photo("r1.png", 10, "image/png"), fotoSuratJalan: photo("sj1.pdf", 10, "application/pdf") }),
      row({ noReflas: "RF-25-102", tanggalReflas: new Date(2025, 0, 9), fotoSuratJalan: "/uploads/surat-jalan/x.jpg" }),
    ];
    const args = await buildCreateNotaArgs(form(rows, { fotoNota: photo("nota.jpg") }), "token", prices);
    expect(uploads).toEqual([
      { imageType: "nota", date: "2025-01-12", fileName: "nota.jpg" },
      { imageType: "reflas", date: "2025-01-10", fileName: "r1.png" },
      { imageType: "surat-jalan", date: "2025-01-10", fileName: "sj1.pdf" },
    ]);
    expect(args.fotoNota).toBe("/uploads/nota/nota.jpg");
    expect(args.reflasBaru[1]?.existingFotoSuratJalanPath).toBe("/uploads/surat-jalan/x.jpg");
  });

  it("a form without files uploads nothing", async () => {
    await buildCreateNotaArgs(form([row(), row({ noReflas: "RF-25-102" })]), "token", prices);
    expect(uploads).toEqual([]);
  });

  it.each([
    ["over 5 MB", photo("big.jpg", 5 * 1024 * 1024 + 1), "big.jpg: Ukuran file maksimal 5MB"],
    ["not an image or PDF", photo("a.webp", 10, "image/webp"), "a.webp: Format file harus JPG, PNG, atau PDF"],
  ])("a file %s is refused before anything is uploaded", async (_name, file, message) => {
    const rows = [row({ fotoReflas: photo("ok.jpg") }), row({ noReflas: "RF-25-102", fotoSuratJalan: file })];
    await expect(buildCreateNotaArgs(form(rows), "token", prices)).rejects.toThrow(message);
    expect(uploads).toEqual([]);
  });
});

it("rows keep the form's order and carry exactly their fields; deductions are mapped", async () => {
  const rows = [
    row({ id: R1, hargaTbs: 3100, fotoReflas: photo("slow-a.jpg"), bruto: 1234.5, supir: "Joko", noPolisi: "", beratMasak: 600, beratMentah: 400, hargaBeratMentah: 2800 }),
    row({ noReflas: "RF-25-102", beratNetto: "980.4", netto: 955.5, nilaiReflas: 3009825.4, insentifHarga: 25, jenis: "" }),
  ];
  const potongan = [
    { jenisPotongan: "Potongan kualitas", nominal: 150000 },
    { jenisPotongan: "Angsuran", keterangan: "Maret", nominal: 50000, kreditId: null, utangPiutangId: "u1" },
  ];
  const args = await buildCreateNotaArgs(form(rows, { potongan }), "token", prices);
  expect(args).toEqual({
    tanggalNota: "2025-01-12",
    supplierId: "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b21",
    fotoNota: null,
    reflasBaru: [
      {
        id: R1,
        noReflas: "RF-25-101",
        tanggalReflas: "2025-01-10",
        millId: M1,
        supir: "Joko",
        noPolisi: null,
        noSuratJalan: null,
        jenis: null,
        // The delivery's gross weight as it is: the back end rounds it up, as it did for the
        // delivery's own netto (980.4 kg is 981 there, not 980).
        bruto: 1234.5,
        gradingPersen: 2.5,
        insentifHarga: 0,
        hargaTbs: 3100,
        hargaBrondolan: 1950,
        beratMentah: 400,
        beratMasak: 600,
        hargaBeratMentah: 2800,
        existingFotoReflasPath: "/uploads/reflas/slow-a.jpg",
      },
      {
        noReflas: "RF-25-102",
        tanggalReflas: "2025-01-10",
        millId: M1,
        supir: null,
        noPolisi: null,
        noSuratJalan: null,
        jenis: null,
        bruto: 980.4,
        gradingPersen: 2.5,
        insentifHarga: 25,
        hargaTbs: 3150,
        hargaBrondolan: 1950,
        netto: 956,
        nilaiReflas: 3009825,
        beratMentah: null,
        beratMasak: null,
        hargaBeratMentah: null,
        existingFotoReflasPath: "/uploads/reflas/a.jpg",
      },
    ],
    potongan: [
      { jenisPotongan: "Potongan kualitas", keterangan: "", nominal: 150000, kreditId: null, utangPiutangId: null },
      { jenisPotongan: "Angsuran", keterangan: "Maret", nominal: 50000, kreditId: null, utangPiutangId: "u1" },
    ],
  });
});
