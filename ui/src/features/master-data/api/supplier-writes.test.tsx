import { QueryClientProvider } from "@tanstack/react-query";
import { act, renderHook, waitFor } from "@testing-library/react";
import type * as React from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("sonner", () => ({ toast: Object.assign(vi.fn(), { success: vi.fn(), error: vi.fn(), info: vi.fn(), warning: vi.fn() }) }));
vi.mock("@/shell", () => ({ invoke: vi.fn(), isDesktopShell: () => false, getCurrentWindowLabel: () => "main", notification: {} }));

import { invoke } from "@/shell";
import { supplierQueries } from "@/entities/supplier/api";
import { createQueryClient } from "@/lib/query-client";
import { emptySupplierDraft } from "../lib/supplier-form";
import { useSupplierWrites } from "./supplier-writes";

// The supplier reads of the screens: the master list, the pickers of the nota list, the approval
// list, the credit screens and the ledger, the create-nota choice, and the payment's payee.
const READS = [
  supplierQueries.page({ page: 1, limit: 10 }),
  supplierQueries.active(100),
  supplierQueries.active(200),
  supplierQueries.active(500),
  supplierQueries.withOpenReflas(100),
  supplierQueries.one("s1"),
];

beforeEach(() => vi.mocked(invoke).mockReset());

describe("a supplier save", () => {
  it.each(["create", "update", "remove"] as const)("%s leaves every screen's supplier read stale", async (write) => {
    vi.mocked(invoke).mockResolvedValue({ id: "s1" } as never);
    const client = createQueryClient();
    for (const q of READS) client.setQueryData(q.queryKey, { data: [], meta: { page: 1, limit: 10, total: 0, totalPages: 0 } });
    const wrapper = ({ children }: { children: React.ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
    const saved = vi.fn();
    const { result } = renderHook(() => useSupplierWrites({ saved, deleted: saved }), { wrapper });
    const supplier = { id: "s1", nama: "Budi" };
    const draft = emptySupplierDraft();
    act(() => {
      if (write === "create") result.current.create.mutate(draft);
      else if (write === "update") result.current.update.mutate({ s: supplier, before: draft, d: draft });
      else result.current.remove.mutate(supplier);
    });
    await waitFor(() => expect(saved).toHaveBeenCalled());
    for (const q of READS) expect(client.getQueryState(q.queryKey)?.isInvalidated, JSON.stringify(q.queryKey)).toBe(true);
  });
});
