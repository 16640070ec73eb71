import { QueryClientProvider } from "@tanstack/react-query";
import { render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";

const calls = vi.hoisted(() => ({ run: vi.fn(async () => ({ success: true })) }));
vi.mock("@/shell", () => ({
  invoke: vi.fn(),
  invokePending: vi.fn(),
  listen: vi.fn(async () => () => {}),
  emit: vi.fn(async () => {}),
  closeWindow: vi.fn(),
  createWindow: vi.fn(),
  isDesktopShell: () => false,
  getCurrentWindowLabel: () => "main",
  notification: {},
}));
vi.mock("@tanstack/react-router", () => ({ useNavigate: () => vi.fn() }));
vi.mock("@/entities/berita-acara/api", async (importOriginal) => {
  const real = await importOriginal<typeof import("@/entities/berita-acara/api")>();
  return {
    ...real,
    beritaAcaraService: {
      ...real.beritaAcaraService,
      getBeritaAcaraById: vi.fn(async (id: string) => ({ id, statusRekonsiliasi: "belum", items: [], ptId: null })),
      rekonsiliasiBA: calls.run,
    },
  };
});
vi.mock("../../api/rekonsiliasi-calls", () => ({
  listMissingPayments: vi.fn(async () => []),
  checkDuplicate: vi.fn(async () => ({ isDuplicate: false })),
  deleteDuplicate: vi.fn(),
  mergeDuplicates: vi.fn(),
}));

import { createQueryClient } from "@/lib/query-client";
import { useAuthStore } from "@/stores/auth-store";
import { RekonsiliasiPage } from "./rekonsiliasi-page";

const signedInWith = (permissions: string[]) =>
  useAuthStore.setState({ user: { id: "u1", username: "a", nama: "A", roles: [], permissions, isActive: true } });

function show() {
  render(
    <QueryClientProvider client={createQueryClient()}>
      <RekonsiliasiPage baId="ba-1" />
    </QueryClientProvider>,
  );
}

beforeEach(() => calls.run.mockClear());

describe("a BA not yet reconciled", () => {
  it("is reconciled at once for a user who may reconcile", async () => {
    signedInWith(["ba:read", "ba:reconcile"]);
    show();
    await waitFor(() => expect(calls.run).toHaveBeenCalledWith("ba-1"));
    expect(screen.queryByTestId("reconcile-needs-right")).toBeNull();
  });

  it("is not started for a user without the right, who is told so once", async () => {
    signedInWith(["ba:read", "ba:create"]);
    show();
    const notice = await screen.findByTestId("reconcile-needs-right");
    expect(notice.textContent).toMatch(/^Rekonsiliasi otomatis tidak dijalankan: Anda tidak memiliki hak akses rekonsiliasi BA/);
    expect(screen.getAllByTestId("reconcile-needs-right")).toHaveLength(1);
    expect(calls.run).not.toHaveBeenCalled();
  });
});
