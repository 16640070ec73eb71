import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { laporanService, mapLabaReport, mapReflasNotaReport, setLaporanLocalReads, type LaporanLocalReads } from "./laporan-service";
import { setAccessTokenRenewer } from "./rest";
import { errorKind } from "@/shell/errors";
import { useAuthStore } from "@/stores/auth-store";
import { CallError } from "@/shell/errors";

const row = { id: "r1", noReflas: "RF-1", tanggalReflas: "2025-03-01", netto: 1000, nilaiReflas: 2_000_000, status: "dalam_nota" };
const nota = { id: "n1", noNota: "N-1", tanggalNota: "2025-03-02", totalNilaiReflas: 2_000_000, totalPotongan: 50_000, totalTerbayar: 500_000, status: "sebagian" };

describe("mapReflasNotaReport", () => {
  it.each([
    ["the server's own figures", { totalHarusBayar: 900, totalNilaiNota: 800, totalTerbayar: 300, totalSisaBelumBayar: 10 }, { totalNilaiNota: 800, totalPembayaran: 300, totalSisaBelumBayar: 10 }],
    ["harus bayar from totalHarusBayar", { totalHarusBayar: 900, totalTerbayar: 300 }, { totalNilaiNota: 900, totalPembayaran: 300, totalSisaBelumBayar: 600 }],
    ["harus bayar from totalNilaiNota", { totalNilaiNota: 800, totalTerbayar: 300 }, { totalNilaiNota: 800, totalPembayaran: 300, totalSisaBelumBayar: 500 }],
    ["nothing but the counts", { totalTerbayar: "300" }, { totalNilaiNota: 0, totalPembayaran: 0, totalSisaBelumBayar: 0, totalNetto: 0 }],
  ])("summary: %s", (_name, summary, expected) => {
    const r = mapReflasNotaReport({ summary: { totalReflas: 2, totalNota: 1, totalNilaiReflas: 5, ...summary }, reflas: [], notas: [] });
    expect(r.summary).toMatchObject({ totalReflas: 2, totalNota: 1, totalNilaiReflas: 5, ...expected });
  });

  it("rows without mill or supplier read N/A, a nota's harus bayar is reflas minus potongan", () => {
    const r = mapReflasNotaReport({
      summary: {},
      reflas: [row, { ...row, id: "r2", mill: { kode: "M1", nama: "Mill Satu" }, supplier: { nama: "Pak Budi" }, noNota: "N-1" }],
      notas: [nota, { ...nota, id: "n2", totalHarusBayar: 1_000_000, totalTerbayar: null, supplier: { id: "s1", nama: "Pak Budi" } }],
    });
    expect(r.detail.reflas[0]).toMatchObject({ millKode: "", millNama: "N/A", supplierNama: "N/A", noNota: null, tanggalNota: null });
    expect(r.detail.reflas[1]).toMatchObject({ millKode: "M1", millNama: "Mill Satu", supplierNama: "Pak Budi", noNota: "N-1" });
    expect(r.detail.reflas[1]).not.toHaveProperty("mill");
    expect(r.detail.notas[0]).toMatchObject({ totalHarusBayar: 1_950_000, totalTerbayar: 500_000, sisaBelumBayar: 1_450_000, supplier: { id: "", nama: "N/A" } });
    expect(r.detail.notas[1]).toMatchObject({ totalHarusBayar: 1_000_000, totalTerbayar: 0, sisaBelumBayar: 1_000_000, supplier: { nama: "Pak Budi" } });
  });

  it.each([[null], [[]], [{ summary: {}, reflas: [], notas: "x" }], [{ summary: {}, reflas: [1], notas: [] }], [{ reflas: [], notas: [] }]])(
    "a wrong shape %j is refused",
    (data) => {
      expect(() => mapReflasNotaReport(data)).toThrow("Invalid response from reports/reflas-nota API");
    },
  );
});

describe("mapLabaReport", () => {
  it("takes the period, the per-mill rows under data and the grand total", () => {
    const r = mapLabaReport({ periode: { dari: "2025-03-01", sampai: "2025-03-31" }, data: [{ millId: "m1", totalLaba: 5 }], grandTotalLaba: 5 });
    expect(r).toEqual({ periode: { dari: "2025-03-01", sampai: "2025-03-31" }, perMill: [{ millId: "m1", totalLaba: 5 }], grandTotalLaba: 5 });
  });
  it("without them: the asked dates, no rows, 0", () => {
    expect(mapLabaReport({ grandTotalLaba: "9" }, { tanggalFrom: "2025-01-01" })).toEqual({
      periode: { dari: "2025-01-01", sampai: "" },
      perMill: [],
      grandTotalLaba: 0,
    });
  });
});

describe("laporanService reads the server first", () => {
  const local = {
    getLaporanHarian: vi.fn(),
    getLaporanReflasNota: vi.fn(async () => ({ summary: { totalReflas: 7 }, detail: { reflas: [], notas: [] } })),
    getLaporanLaba: vi.fn(async () => ({ periode: { dari: "", sampai: "" }, grandTotalLaba: 1, perMill: [] })),
    getLaporanKredit: vi.fn(),
    getLaporanPembayaranMill: vi.fn(),
  } satisfies LaporanLocalReads;
  const fetchMock = vi.fn<typeof fetch>();

  beforeEach(() => {
    setLaporanLocalReads(local);
    vi.stubGlobal("fetch", fetchMock);
    useAuthStore.setState({ token: "tok" });
    setAccessTokenRenewer(async () => {});
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.clearAllMocks();
    fetchMock.mockReset();
  });

  const answer = (status: number, body: unknown) => new Response(JSON.stringify(body), { status });

  it("sends the dates and filters through the encoder and maps the answer", async () => {
    fetchMock.mockResolvedValueOnce(answer(200, { success: true, data: { summary: { totalReflas: 3 }, reflas: [], notas: [] } }));
    const r = await laporanService.getLaporanReflasNota({ tanggalFrom: "2025-03-01", tanggalTo: "2025-03-31", millId: "m 1&x" });
    expect(String(fetchMock.mock.calls[0]?.[0])).toMatch(/\/reports\/reflas-nota\?tanggalFrom=2025-03-01&tanggalTo=2025-03-31&millId=m\+1%26x$/);
    expect(r.summary.totalReflas).toBe(3);
    expect(local.getLaporanReflasNota).not.toHaveBeenCalled();
  });

  it.each([
    ["an error status", () => answer(500, { error: { message: "boom" } })],
    ["a reply without data", () => answer(200, { success: true })],
    ["a wrong shape", () => answer(200, { success: true, data: { summary: 1 } })],
  ])("%s falls back to the local report with only the present filters", async (_n, reply) => {
    fetchMock.mockResolvedValueOnce(reply());
    const r = await laporanService.getLaporanReflasNota({ tanggalFrom: "2025-03-01", tanggalTo: "2025-03-31", status: "" });
    expect(r.summary.totalReflas).toBe(7);
    expect(local.getLaporanReflasNota).toHaveBeenCalledWith({ tanggalFrom: "2025-03-01", tanggalTo: "2025-03-31" });
  });

  it("with a date missing it asks only the local report, without args", async () => {
    await laporanService.getLaporanReflasNota({ tanggalFrom: "", tanggalTo: "2025-03-31" });
    expect(fetchMock).not.toHaveBeenCalled();
    expect(local.getLaporanReflasNota).toHaveBeenCalledWith({ tanggalTo: "2025-03-31" });
    await laporanService.getLaporanReflasNota({});
    expect(local.getLaporanReflasNota).toHaveBeenLastCalledWith(undefined);
  });

  it("a 401 renews the token once and sends the read again", async () => {
    const renew = vi.fn(async () => {
      useAuthStore.setState({ token: "new" });
    });
    setAccessTokenRenewer(renew);
    fetchMock.mockResolvedValueOnce(answer(401, {})).mockResolvedValueOnce(answer(200, { data: { grandTotalLaba: 4 } }));
    const r = await laporanService.getLaporanLaba({});
    expect(renew).toHaveBeenCalledTimes(1);
    expect(new Headers(fetchMock.mock.calls[1]?.[1]?.headers).get("Authorization")).toBe("Bearer new");
    expect(r.grandTotalLaba).toBe(4);
  });

  it("an ended session is passed on, not hidden behind local figures", async () => {
    const ended = new CallError("SESSION_EXPIRED", "session_expired");
    setAccessTokenRenewer(async () => {
      throw ended;
    });
    fetchMock.mockResolvedValueOnce(answer(401, {}));
    await expect(laporanService.getLaporanLaba({})).rejects.toBe(ended);
    expect(local.getLaporanLaba).not.toHaveBeenCalled();
  });

  it("an offline sign-in asks the local report only", async () => {
    useAuthStore.setState({ token: "OFFLINE" });
    expect((await laporanService.getLaporanLaba({ millId: "m1" })).grandTotalLaba).toBe(1);
    expect(fetchMock).not.toHaveBeenCalled();
    expect(local.getLaporanLaba).toHaveBeenCalledWith({ millId: "m1" });
  });
});

describe("laporanService holds the tax report", () => {
  afterEach(() => vi.unstubAllGlobals());
  it("asks the server for March as 3 and the local report for 2025-03", async () => {
    const fetchMock = vi.fn<typeof fetch>(async () => new Response("{}", { status: 500 }));
    vi.stubGlobal("fetch", fetchMock);
    useAuthStore.setState({ token: "tok" });
    const local = vi.fn(async () => ({ totalPengeluaranOperasional: 5 }));
    const r = await laporanService.getLaporanPajakOperasional({ tahun: "2025", bulan: "2025-03" }, local);
    expect(String(fetchMock.mock.calls[0]?.[0])).toMatch(/\/reports\/pajak-operasional\?tahun=2025&bulan=3$/);
    expect(local).toHaveBeenCalledWith({ bulan: "2025-03", tahun: "2025" });
    // The local figures come marked: the server's report could not be read.
    expect(r.totalPengeluaranOperasional).toBe(5);
    expect(errorKind(r.serverError)).toBe("http_status");
  });
});
