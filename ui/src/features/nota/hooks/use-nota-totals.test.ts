import { describe, expect, it } from "vitest";
import { cartRowOf } from "../lib/create-nota-form";
import { savedRowValue } from "./use-nota-totals";

// The back end's value of a row, as `calculate_nilai_reflas` works it out.
const nilai = async (netto: number, harga: number, insentif: number) => netto * (harga + insentif);

// A delivery recorded without a TBS price, its own value worked out at the brondolan price.
const row = () => ({
  ...cartRowOf({ id: "r1", noReflas: "RF-1", tanggalReflas: "2026-12-01", millId: "m1", bruto: 850, gradingPersen: 2 }),
  netto: 833,
  hargaTbs: 0,
  insentifHarga: 50,
  nilaiReflas: 1_499_400,
});

describe("the create-nota summary books a row as the save will", () => {
  it.each<[string, () => Promise<{ hargaKeSupplier?: number | null } | undefined>, number]>([
    ["at the price table's TBS price plus the incentive", async () => ({ hargaKeSupplier: 3030 }), 2_565_640],
    ["at its own value when no price is known", async () => undefined, 1_499_400],
    [
      "at its own value when the price table cannot be read",
      async () => {
        throw new Error("offline");
      },
      1_499_400,
    ],
  ])("%s", async (_name, find, want) => {
    expect(await savedRowValue(row(), { findHargaTbsForDate: find }, nilai)).toBe(want);
  });

  it("keeps a delivery's own TBS price without asking the table", async () => {
    const asked: string[] = [];
    const find = async (millId: string | undefined) => {
      asked.push(millId ?? "");
      return { hargaKeSupplier: 9999 };
    };
    expect(await savedRowValue({ ...row(), hargaTbs: 3010 }, { findHargaTbsForDate: find }, nilai)).toBe(833 * 3060);
    expect(asked).toEqual([]);
  });
});
