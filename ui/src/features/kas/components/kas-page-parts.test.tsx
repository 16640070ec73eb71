import { render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { RIGHTS } from "@/lib/rights";
import { normalizeUser, useAuthStore } from "@/stores/auth-store";

vi.mock("@tanstack/react-router", () => ({ useNavigate: () => vi.fn() }));

import { KasAccessGuard, needsPermission } from "./kas-page-parts";

const refreshUser = vi.fn(async () => {});

beforeEach(() => {
  refreshUser.mockClear();
  useAuthStore.setState({ user: normalizeUser({ id: "U1", permissions: [] }), isAuthenticated: true, refreshUser });
});

const guarded = () => (
  <KasAccessGuard permission={RIGHTS.kas.ambilModal} tag="AmbilModalPage" message={needsPermission("Ambil Modal", RIGHTS.kas.ambilModal)}>
    <p>Form Ambil Modal</p>
  </KasAccessGuard>
);

describe("KasAccessGuard", () => {
  it("turns a user without the right away and reads the rights again once", () => {
    const { rerender } = render(guarded());
    expect(screen.getByText("Akses Ditolak")).toBeTruthy();
    expect(
      screen.getByText(`Halaman "Ambil Modal" memerlukan permission "${RIGHTS.kas.ambilModal}". Silakan hubungi administrator untuk mendapatkan akses.`),
    ).toBeTruthy();
    expect(screen.queryByText("Form Ambil Modal")).toBeNull();
    rerender(guarded());
    useAuthStore.setState({ user: normalizeUser({ id: "U1", permissions: ["nota:read"] }) });
    rerender(guarded());
    expect(refreshUser).toHaveBeenCalledTimes(1);
  });

  it("opens the page in place once the reloaded rights grant it", async () => {
    render(guarded());
    useAuthStore.setState({ user: normalizeUser({ id: "U1", permissions: [RIGHTS.kas.ambilModal] }) });
    expect(await screen.findByText("Form Ambil Modal")).toBeTruthy();
  });
});
