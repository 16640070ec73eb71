import { beforeEach, describe, expect, it, vi } from "vitest";
import type { LaporanReflasNota, ReflasNotaNotaRow } from "@/lib/laporan-service";

// Every text the PDF draws, in order.
const drawn = vi.hoisted(() => [] as string[]);
vi.mock("jspdf", async (original) => {
  const real = await original<typeof import("jspdf")>();
  class Recording extends real.jsPDF {
    constructor(...args: ConstructorParameters<typeof real.jsPDF>) {
      super(...args);
      const text = this.text.bind(this);
      this.text = ((t: string | string[], ...rest: unknown[]) => {
        drawn.push(...(Array.isArray(t) ? t : [t]));
        return (text as (...a: unknown[]) => unknown)(t, ...rest);
      }) as typeof this.text;
    }
  }
  return { ...real, jsPDF: Recording, default: Recording };
});
const shell = vi.hoisted(() => ({ save: vi.fn(), writeFile: vi.fn() }));
vi.mock("@/shell", () => ({
  dialog: { save: shell.save },
  fs: { writeFile: shell.writeFile },
  isDesktopShell: () => false,
  getCurrentWindowLabel: () => "main",
  notification: {},
}));
const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock("@/lib/toast", () => ({ toast: toasts }));

import { buildReflasNotaPdf, exportReflasNotaExcel } from "./reflas-nota-export";

const nota = (noNota: string): ReflasNotaNotaRow => ({
  id: noNota,
  noNota,
  tanggalNota: "2026-12-18",
  supplier: { id: "S1", nama: "Budi Santoso" },
  totalNilaiReflas: 41_564_840,
  totalPotongan: 1_500_000,
  totalHarusBayar: 40_064_840,
  totalTerbayar: 20_000_000,
  sisaBelumBayar: 20_064_840,
  status: "dibayar_sebagian",
});

const report = (notas: ReflasNotaNotaRow[]): LaporanReflasNota => ({
  summary: {
    totalReflas: 0,
    totalNota: notas.length,
    totalNetto: 0,
    totalNilaiReflas: 0,
    totalNilaiNota: 0,
    totalPembayaran: 0,
    totalSisaBelumBayar: 0,
  },
  detail: { reflas: [], notas },
});

describe("reflas-and-nota exports", () => {
  beforeEach(() => {
    drawn.length = 0;
    vi.clearAllMocks();
  });

  it("prints every nota number whole, so two notas never print alike", async () => {
    const numbers = ["NT-20261218-0001", "NT-20261218-0002", "NT-20261218-SUPPLIER-BARU-0003"];
    await buildReflasNotaPdf(report(numbers.map(nota)), "2026-12-01", "2026-12-18");
    for (const n of numbers) expect(drawn).toContain(n);
  });

  it("tells a saved workbook with the report's own words and its file name", async () => {
    shell.save.mockResolvedValue("/tmp/x.xlsx");
    shell.writeFile.mockResolvedValue(undefined);
    expect(await exportReflasNotaExcel(report([nota("NT-1")]), "2026-12-01", "2026-12-18")).toBe(true);
    expect(shell.writeFile).toHaveBeenCalledTimes(1);
    expect(toasts.success).toHaveBeenCalledWith("Laporan Excel berhasil diunduh", {
      description: "Laporan-Reflas-Nota-20261201-20261218.xlsx",
    });
  });
});
