import { describe, expect, it } from "vitest";
import { canRemoveKoreksiItem, canSubmitMetode, isSameMethodRefusal, koreksiActionLabel, koreksiSelisih, metodeFormFor, reflasWeight, toggleChoice } from "./koreksi-rules";

describe("corrections", () => {
  it.each([
    [1_000_000, 900_000, 100_000],
    [900_000, 1_000_000, -100_000],
    [500, 500, 0],
    [undefined, 700, -700],
  ])("paid %s against %s due differs by %s", (terbayar, harus, d) => {
    expect(koreksiSelisih({ totalTerbayar: terbayar, totalHarusBayar: harus })).toBe(d);
  });

  it("keeps at least one delivery on the nota", () => {
    expect(canRemoveKoreksiItem({ items: [{ id: "a" }] })).toBe(false);
    expect(canRemoveKoreksiItem({ items: [{ id: "a" }, { id: "b" }] })).toBe(true);
  });

  it("chooses deliveries in the order clicked; a second click takes one out", () => {
    let c = toggleChoice([], "b");
    c = toggleChoice(c, "a");
    expect(c).toEqual(["b", "a"]);
    expect(toggleChoice(c, "b")).toEqual(["a"]);
  });

  it.each([
    [{ bruto: 4200.6 }, 4200.6],
    [{ bruto: "4200" }, 4200],
    [{ beratNetto: 310 }, 310],
    [{}, 0],
  ])("weighs %j as %s", (r, w) => {
    expect(reflasWeight(r)).toBe(w);
  });

  it.each([
    ["cash payment, nothing filled", "cash", {}, false],
    ["cash payment, account but a blank note", "cash", { bankAccountId: "b1", catatan: "   " }, false],
    ["cash payment, account and note", "cash", { bankAccountId: "b1", catatan: "salah pilih" }, true],
    ["transfer payment to cash with a note", "transfer", { catatan: "salah" }, true],
  ])("%s: can submit %s", (_name, old, over, ok) => {
    const form = { ...metodeFormFor(old), ...over };
    expect(form.metodeBayarBaru).toBe(old === "cash" ? "transfer" : "cash");
    expect(canSubmitMetode(form, false)).toBe(ok);
    expect(canSubmitMetode(form, true)).toBe(false);
  });

  it("takes the same-method refusal as done, and names the history's actions", () => {
    expect(isSameMethodRefusal("Gagal koreksi metode pembayaran: Metode pembayaran sudah sama")).toBe(true);
    expect(isSameMethodRefusal("Koreksi metode pembayaran membutuhkan koneksi internet")).toBe(false);
    expect(["koreksi_metode_pembayaran", "remove_item", "add_items"].map(koreksiActionLabel)).toEqual(["Koreksi metode", "Hapus item", "Tambah item"]);
  });
});
