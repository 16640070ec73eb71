import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@/shell", () => ({ invoke: vi.fn() }));

import { invoke } from "@/shell";
import { invoiceService } from "./api";

beforeEach(() => vi.mocked(invoke).mockReset());

describe("invoiceService", () => {
  it("sends what the screen set and pages the answer: a full page promises one more", async () => {
    vi.mocked(invoke).mockResolvedValueOnce(Array.from({ length: 10 }, (_, i) => ({ id: `i${i}` })) as never);
    const { meta } = await invoiceService.getInvoices({ page: 3, limit: 10, search: "", status: "sent", tanggalFrom: "2026-12-01", sortBy: "tanggalInvoice" });
    expect(vi.mocked(invoke)).toHaveBeenCalledWith("get_invoices", {
      filters: { page: 3, limit: 10, status: "sent", tanggalFrom: "2026-12-01", sortBy: "tanggalInvoice" },
    });
    expect(meta).toEqual({ page: 3, limit: 10, total: 31, totalPages: 4 });
  });

  it("page 2 with 7 rows: total 17 of 2 pages; nothing set sends no filters", async () => {
    vi.mocked(invoke).mockResolvedValueOnce(Array.from({ length: 7 }, (_, i) => ({ id: `i${i}` })) as never);
    expect((await invoiceService.getInvoices({ page: 2, limit: 10 })).meta).toEqual({ page: 2, limit: 10, total: 17, totalPages: 2 });
    vi.mocked(invoke).mockResolvedValueOnce([] as never);
    await invoiceService.getInvoices({});
    expect(vi.mocked(invoke)).toHaveBeenLastCalledWith("get_invoices", { filters: null });
  });

  it("one invoice by id; an empty answer is not found", async () => {
    vi.mocked(invoke).mockResolvedValueOnce([{ id: "I1", noInvoice: "INV/1" }] as never);
    expect((await invoiceService.getInvoiceById("I1")).noInvoice).toBe("INV/1");
    expect(vi.mocked(invoke)).toHaveBeenCalledWith("get_invoices", { id: "I1", filters: null });
    vi.mocked(invoke).mockResolvedValueOnce([] as never);
    await expect(invoiceService.getInvoiceById("I9")).rejects.toThrow("Invoice not found");
  });
});
