import { describe, expect, it } from "vitest";
import { allocationPrefill, billingGroups, percentPlain, periodLabel, rupiahUp, shortAmount } from "./figures";

describe("mill payment figures", () => {
  it("counts the BA reflas of the detail with the paid allocations of the pool", () => {
    const g = billingGroups(
      {
        rincianPerMill: [
          {
            items: [
              { dariBa: true, totalTagihan: 2_215_000 },
              { dariBa: true, totalTagihan: 1_164_038 },
              { dariBa: false, totalTagihan: 500_000 },
            ],
          },
        ],
      },
      { alokasiPerBa: [{ beritaAcaraId: "b", statusPembayaran: "lunas", reflasTotal: 3, totalTagihan: 9_000_000 }] },
    );
    expect(g.berBa).toEqual({ count: 5, sum: 2_215_000 + 1_164_038 + 9_000_000, badge: "2 belum · 3 lunas" });
    expect(g.tanpaBa).toEqual({ count: 1, sum: 500_000 });
    expect(billingGroups({ rincianPerMill: [] }, null).berBa.badge).toBe("—");
  });

  it.each([
    [1_000_000, 400_000, 400_000],
    [300_000, 400_000, 300_000],
    [1_000_000, 0, 1_000_000],
  ])("prefills pool %d with rest %d as %d", (pool, rest, want) => {
    expect(allocationPrefill(pool, rest)).toBe(want);
  });

  it("writes the texts the screens show", () => {
    expect(rupiahUp(1500.2)).toBe("1.501");
    expect(percentPlain(0.25)).toBe("0.25");
    expect(percentPlain(11)).toBe("11");
    expect(shortAmount(2_215_000)).toBe("Rp 2.2jt");
    expect(shortAmount(1_250_000_000)).toBe("Rp 1.25M");
    expect(periodLabel("2025-01-01", "2025-01-31")).toBe("Jan 2025");
    expect(periodLabel("2025-01-20", "2025-02-05")).toBe("Jan – Feb 2025");
    expect(periodLabel("", null)).toBe("—");
  });
});
