import { QueryClientProvider } from "@tanstack/react-query";
import { act, renderHook, waitFor } from "@testing-library/react";
import type * as React from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";

const order = vi.hoisted(() => [] as string[]);
vi.mock("sonner", () => ({
  toast: Object.assign(vi.fn(), {
    success: vi.fn((t: string) => order.push(`toast:${t}`)),
    error: vi.fn((t: string) => order.push(`error:${t}`)),
    info: vi.fn(),
    warning: vi.fn(),
  }),
}));
vi.mock("@/shell", () => ({ invoke: vi.fn(), isDesktopShell: () => false, getCurrentWindowLabel: () => "main", notification: {} }));
vi.mock("@/lib/nota-approval-broadcast", () => ({ postNotaApprovalBroadcast: vi.fn((m: { type: string }) => order.push(`broadcast:${m.type}`)) }));

import { invoke } from "@/shell";
import { LocalActionStore } from "@/lib/local-actions";
import { createQueryClient } from "@/lib/query-client";
import { useAuthStore } from "@/stores/auth-store";
import { useNotaApprovalActions, type ApprovalDecision } from "./use-nota-approval-actions";
import { UNKNOWN_OUTCOME } from "@/lib/action-key";
import { CallError } from "@/shell/errors";

function setup() {
  const client = createQueryClient();
  vi.spyOn(client, "invalidateQueries").mockImplementation(async (f) => void order.push(`refresh:${JSON.stringify(f?.queryKey)}`));
  const wrapper = ({ children }: { children: React.ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
  return renderHook(() => useNotaApprovalActions(() => order.push("success-step")), { wrapper }).result;
}

beforeEach(() => {
  order.length = 0;
  vi.mocked(invoke).mockReset();
  vi.spyOn(LocalActionStore, "setLocalAction").mockImplementation((type) => void order.push(`own:${type}`));
  useAuthStore.setState({ user: { id: "u1", username: "a", nama: "A", roles: [], permissions: ["nota:approve"], isActive: true } });
});

describe("useNotaApprovalActions", () => {
  it.each<[ApprovalDecision, string, string[], string | null, string]>([
    ["approve", "approve_nota", ["nota_approved", "nota_status_changed"], "nota-approved", "Nota berhasil di-approve"],
    ["reject", "reject_nota", ["nota_rejected", "nota_status_changed"], "nota-rejected", "Nota ditolak"],
    ["revision", "request_revision_nota", ["nota_status_changed"], null, "Request revisi berhasil dikirim"],
    ["submitRevision", "submit_revision_nota", [], null, "Revisi berhasil diajukan. Menunggu approval admin."],
    ["markComplete", "mark_approval_complete", ["nota_approved", "nota_status_changed"], "nota-mark-complete", "Approval ditandakan selesai. Nota status: Siap Bayar"],
  ])("%s: own actions, refresh, broadcast, toast, then the view's step", async (decision, cmd, own, broadcast, success) => {
    vi.mocked(invoke).mockResolvedValue({ id: "n1" } as never);
    const result = setup();
    act(() => result.current.decide({ decision, notaId: "n1", catatan: "x" }));
    await waitFor(() => expect(order).toContain("success-step"));
    expect(vi.mocked(invoke).mock.calls.map((c) => c[0])).toEqual([cmd]);
    expect(order).toEqual([
      ...own.map((t) => `own:${t}`),
      'refresh:["notas"]',
      'refresh:["notas","approval"]',
      'refresh:["notas","approval","exists"]',
      'refresh:["nota","n1"]',
      ...(broadcast ? [`broadcast:${broadcast}`] : []),
      `toast:${success}`,
      "success-step",
    ]);
  });

  it("a refused approval is sent once and reported; nothing is refreshed", async () => {
    vi.mocked(invoke).mockRejectedValue("API POST failed: Nota sedang dalam revisi" as never);
    const result = setup();
    act(() => result.current.decide({ decision: "approve", notaId: "n1" }));
    await waitFor(() => expect(order).toEqual(["error:API POST failed: Nota sedang dalam revisi"]));
    await new Promise((r) => setTimeout(r, 50));
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(vi.mocked(invoke).mock.calls[0]).toEqual([
      "approve_nota",
      { notaId: "n1", userId: "u1", catatan: null, updatedAt: null, idempotencyKey: expect.stringMatching(/^aksi-/) },
    ]);
  });

  it("a decision whose answer was lost keeps its key for the repetition; another outcome does not", async () => {
    const result = setup();
    const keyOf = (i: number) => (vi.mocked(invoke).mock.calls[i]?.[1] as { idempotencyKey?: string }).idempotencyKey;
    const approve = { decision: "approve" as const, notaId: "n1", updatedAt: "2026-12-01T00:00:00.000Z" };
    vi.mocked(invoke).mockRejectedValueOnce(new CallError(UNKNOWN_OUTCOME, "unanswered") as never);
    await act(() => result.current.decideAsync(approve).catch(() => {}));
    vi.mocked(invoke).mockResolvedValueOnce({ id: "n1" } as never);
    await act(() => result.current.decideAsync(approve));
    vi.mocked(invoke).mockResolvedValueOnce({ id: "n1" } as never);
    await act(() => result.current.decideAsync(approve));
    expect(keyOf(0)).toBe(keyOf(1));
    expect(keyOf(2)).not.toBe(keyOf(1));
    expect((vi.mocked(invoke).mock.calls[0]?.[1] as { updatedAt?: string }).updatedAt).toBe("2026-12-01T00:00:00.000Z");
  });

  it("without a signed-in user nothing is called", async () => {
    useAuthStore.setState({ user: null });
    const result = setup();
    act(() => result.current.decide({ decision: "markComplete", notaId: "n1" }));
    await waitFor(() => expect(order).toEqual(["error:User not authenticated"]));
    expect(invoke).not.toHaveBeenCalled();
  });
});
