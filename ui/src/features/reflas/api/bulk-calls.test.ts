import { describe, expect, it, vi } from "vitest";

vi.mock("@/shell", () => ({ invoke: vi.fn() }));

import type { ReflasBulkAnswer } from "@/entities/reflas/api";
import type { BulkRequest } from "../lib/bulk-rows";
import { notaArgs, saveGroups } from "./bulk-calls";

const group = (millId: string, nos: string[]): BulkRequest => ({
  tanggalReflas: "2026-12-17",
  millId,
  supplierId: "s1",
  items: nos.map((noReflas) => ({ noReflas, jenis: "TBS", bruto: 1000, gradingPersen: 3, supir: null, beratMentah: null, beratMasak: null, insentifHarga: 0, fotoReflas: "/u/a.jpg" })),
});

describe("saveGroups", () => {
  it("adds up created, queued and refused items; a group whose call fails counts each of its items", async () => {
    const answers: (ReflasBulkAnswer | Error)[] = [
      { created: [{ id: "r1" } as never], errors: [{ index: 1, noReflas: "B", message: "No reflas sudah terdaftar" }], queued: 0, offline: false },
      new Error("Gagal bulk create reflas: timeout"),
      { created: [], errors: [], queued: 2, offline: true },
    ];
    const save = vi.fn(async () => {
      const a = answers.shift();
      if (a instanceof Error) throw a;
      return a as ReflasBulkAnswer;
    });
    const out = await saveGroups([group("m1", ["A", "B"]), group("m2", ["C", "D"]), group("m3", ["E", "F"])], save);
    expect(save).toHaveBeenCalledTimes(3);
    expect(out.created).toHaveLength(1);
    expect(out.queued).toBe(2);
    expect(out.errors).toEqual([
      { index: 1, noReflas: "B", message: "No reflas sudah terdaftar" },
      { index: 0, noReflas: "C", message: "Gagal bulk create reflas: timeout" },
      { index: 1, noReflas: "D", message: "Gagal bulk create reflas: timeout" },
    ]);
  });
});

describe("notaArgs", () => {
  it("reads each created record in camelCase or snake_case; the photo goes as the existing path", () => {
    const args = notaArgs({
      tanggalNota: "2026-12-17",
      supplierId: "s1",
      created: [{ reflasId: "r9", no_reflas: "R-9", tanggal_reflas: "2026-12-16", mill_id: "m1", berat_netto: 999.6, grading_persen: 2, insentif_harga: 50.4, foto_reflas: "/u/r9.jpg", harga_tbs: 2500 } as never],
      potongan: [{ jenisPotongan: "Angkutan", nominal: 5000, utangPiutangId: "u1" }],
      createdBy: "",
    });
    expect(args).toMatchObject({ tanggalNota: "2026-12-17", supplierId: "s1", fotoNota: null, createdBy: "" });
    expect((args.reflasBaru as unknown[])[0]).toEqual({
      id: "r9",
      noReflas: "R-9",
      tanggalReflas: "2026-12-16",
      millId: "m1",
      supir: null,
      noPolisi: null,
      jenis: "TBS",
      bruto: 1000,
      gradingPersen: 2,
      insentifHarga: 50,
      beratMentah: null,
      beratMasak: null,
      hargaTbs: 2500,
      existingFotoReflasPath: "/u/r9.jpg",
    });
    expect(args.potongan).toEqual([{ jenisPotongan: "Angkutan", keterangan: "", nominal: 5000, utangPiutangId: "u1" }]);
  });
});
