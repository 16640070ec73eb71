import { describe, expect, it } from "vitest";
import { baFixMessage, reflasFixMessages } from "@/entities/data-health/api";
import { dataHealthSteps, reflasJump } from "./steps";

describe("data-health steps", () => {
  it.each([
    [{ millTanpaPt: 2, reflasBermasalah: 5, baTanpaMill: 3 }, "Selesaikan Langkah 1 (Mill tanpa PT) dulu.", "Selesaikan Langkah 1 & 2 dulu."],
    [{ millTanpaPt: 0, reflasBermasalah: 4, baTanpaMill: 1 }, null, "Selesaikan Langkah 2 (Reflas tanpa PT/harga) dulu."],
    [{ reflasBermasalah: 0, baTanpaMill: 1 }, null, null],
  ])("counts %o lock step 2 with %s and step 3 with %s", (issues, two, three) => {
    const s = dataHealthSteps({ totalIssues: 1, issues });
    expect(s.step2Lock).toBe(two);
    expect(s.step3Lock).toBe(three);
  });

  it("a missing count is 0", () => {
    expect(dataHealthSteps({}).total).toBe(0);
    expect(dataHealthSteps({ issues: { baKembar: "2" as unknown as number } }).baKembar).toBe(0);
  });

  it("the jump takes the delivery's day, or only its number", () => {
    expect(reflasJump({ noReflas: "RF-1", tanggalReflas: "2025-03-04T10:00:00Z" })).toEqual({
      search: "RF-1",
      tanggalFrom: "2025-03-04",
      tanggalTo: "2025-03-04",
    });
    expect(reflasJump({ noReflas: "RF-2", tanggalReflas: null })).toEqual({ search: "RF-2" });
  });

  it("the fix notices", () => {
    expect(baFixMessage({ fixed: 4, skipped: 0 })).toBe("4 BA diperbaiki (set mill dari reflas)");
    expect(baFixMessage({ fixed: 1, skipped: 2 })).toBe("1 BA diperbaiki (set mill dari reflas) · 2 dilewati (tak ada reflas)");
    const m = reflasFixMessages({ ptFixed: 3, hargaFixed: 2, sisaTanpaPt: 0, sisaTanpaHargaKontrak: 2 });
    expect(m.success).toBe("Reflas diperbaiki: 3 dapat PT, 2 dapat harga kontrak");
    expect(m.warnings).toHaveLength(1);
    expect(m.warnings[0]).toMatch(/^2 reflas tak bisa dapat harga kontrak/);
  });
});
