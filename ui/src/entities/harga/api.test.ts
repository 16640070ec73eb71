import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@/shell", () => ({ invoke: vi.fn() }));

import { invoke } from "@/shell";
import { findHargaBrondolanForDate, findHargaTbsForDate, hargaTbsService } from "./api";

const MILL = "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c11";
const row = (tanggal: string, id = tanggal) => ({ id, millId: MILL, tanggal, hargaKontrak: 3000, hargaKeSupplier: 2900 });
const ROWS = [row("2025-01-01"), row("2025-01-10")];

// A server that keeps a mill's rows on the 1st and the 10th and answers the filters it is sent.
function serve(rows: ReturnType<typeof row>[]) {
  vi.mocked(invoke).mockImplementation((async (_cmd: string, args?: { filters: Record<string, unknown> | null }) => {
    const f = args?.filters ?? {};
    let out = rows.filter((r) => (!f.tanggalFrom || r.tanggal >= (f.tanggalFrom as string)) && (!f.tanggalTo || r.tanggal <= (f.tanggalTo as string)));
    if (f.sortOrder === "desc") out = [...out].sort((a, b) => b.tanggal.localeCompare(a.tanggal));
    return out.slice(0, (f.limit as number) ?? 10);
  }) as never);
}

beforeEach(() => vi.mocked(invoke).mockReset());

describe("findHargaTbsForDate", () => {
  it.each([
    ["the 5th takes the row of the 1st", new Date(2025, 0, 5), "2025-01-01"],
    ["the 10th takes its own row", new Date(2025, 0, 10, 23, 59), "2025-01-10"],
    ["a later day takes the newest row", new Date(2025, 1, 1), "2025-01-10"],
    ["a day before the 1st takes nothing", new Date(2024, 11, 31), undefined],
  ])("%s", async (_name, date, expected) => {
    serve(ROWS);
    expect((await findHargaTbsForDate(MILL, date))?.tanggal).toBe(expected);
  });

  it("asks for the day first, then the newest rows up to it", async () => {
    serve(ROWS);
    await findHargaTbsForDate(MILL, new Date(2025, 0, 5));
    expect(vi.mocked(invoke).mock.calls.map((c) => c[1])).toEqual([
      { filters: { millId: MILL, tanggalFrom: "2025-01-05", tanggalTo: "2025-01-05", limit: 1 } },
      { filters: { millId: MILL, tanggalTo: "2025-01-05", limit: 100, sortBy: "tanggal", sortOrder: "desc" } },
    ]);
  });

  it("a history longer than one answer still finds the latest row", async () => {
    const history = Array.from({ length: 300 }, (_, i) => row(new Date(Date.UTC(2024, 0, 1 + i)).toISOString().slice(0, 10)));
    serve(history);
    const found = await findHargaTbsForDate(MILL, new Date(2025, 5, 1));
    expect(found?.tanggal).toBe(history[history.length - 1]?.tanggal);
  });

  it("among rows of the same day the first wins, and a row past the day is never taken", async () => {
    vi.mocked(invoke)
      .mockResolvedValueOnce([] as never)
      .mockResolvedValueOnce([row("2025-01-20", "late"), row("2025-01-03", "a"), row("2025-01-03", "b")] as never);
    expect((await findHargaTbsForDate(MILL, new Date(2025, 0, 5)))?.id).toBe("a");
  });

  it.each([
    [undefined, new Date(2025, 0, 5)],
    [MILL, undefined],
    ["", new Date(2025, 0, 5)],
  ])("without a mill (%j) or a date (%j) answers nothing and asks nothing", async (mill, date) => {
    expect(await findHargaBrondolanForDate(mill, date)).toBeUndefined();
    expect(invoke).not.toHaveBeenCalled();
  });

  it("a failure is logged and answers nothing", async () => {
    vi.mocked(invoke).mockImplementation((async (cmd?: string) => {
      if (cmd) throw "timeout";
      return [];
    }) as never);
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(await findHargaBrondolanForDate(MILL, new Date(2025, 0, 5))).toBeUndefined();
    expect(log).toHaveBeenCalledWith("Error fetching harga Brondolan with fallback:", "timeout");
    log.mockRestore();
  });
});

describe("hargaTbsService writes", () => {
  it("an edit keeps the row's id and createdAt, sends only the row's fields and a fresh updatedAt", async () => {
    vi.mocked(invoke).mockResolvedValue({});
    const input = { millId: MILL, tanggal: "2025-01-10", hargaKontrak: 3500, hargaKeSupplier: 3450, margin: 50 } as never;
    await hargaTbsService.updateHargaTbs("row-1", input, "2025-01-10T01:00:00.000Z");
    const [cmd, args] = vi.mocked(invoke).mock.calls[0] as [string, { data: Record<string, unknown> }];
    expect(cmd).toBe("save_harga_tbs");
    expect(Object.keys(args.data).sort()).toEqual(["createdAt", "hargaKeSupplier", "hargaKontrak", "id", "millId", "tanggal", "updatedAt"]);
    expect(args.data.id).toBe("row-1");
    expect(args.data.createdAt).toBe("2025-01-10T01:00:00.000Z");
    expect(args.data.updatedAt).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
  });

  it("a new row gets a fresh v4 id and the same time in both stamps", async () => {
    vi.mocked(invoke).mockResolvedValue({});
    await hargaTbsService.createHargaTbs({ millId: MILL, tanggal: "2025-01-10", hargaKontrak: 3500, hargaKeSupplier: 3450 });
    const data = (vi.mocked(invoke).mock.calls.at(-1) as [string, { data: Record<string, string> }])[1].data;
    expect(data.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(data.createdAt).toBe(data.updatedAt);
  });
});
