import { render, screen } from "@testing-library/react";
import { WalletIcon } from "lucide-react";
import { describe, expect, it } from "vitest";
import { kasReadFailure } from "../api/dashboard-service";
import { StatCard } from "./dashboard-cards";

describe("the cash figure of the dashboard", () => {
  it("an unread cash read shows — with the reason on hover, never Rp 0; a read one its amount", () => {
    const unread = kasReadFailure({ ringkasanKas: { error: "Kas data requires online connection.", kind: "transport" } });
    expect(unread?.kind).toBe("transport");
    const { rerender } = render(<StatCard label="Saldo Kas" icon={WalletIcon} tone="emerald" value="Rp 0" sub="Total seluruh kas" unread={unread} />);
    const figure = screen.getByTestId("unread-figure");
    expect(figure.textContent).toBe("—");
    expect(figure.getAttribute("title")).toContain("Kas data requires online connection.");
    expect(screen.getByTestId("stat-Saldo Kas").textContent).not.toContain("Rp 0");

    const read = kasReadFailure({ ringkasanKas: { kategori: [], total: 0 } });
    expect(read).toBeUndefined();
    rerender(<StatCard label="Saldo Kas" icon={WalletIcon} tone="emerald" value="Rp 0" sub="Total seluruh kas" unread={read} />);
    expect(screen.queryByTestId("unread-figure")).toBeNull();
    expect(screen.getByTestId("stat-Saldo Kas").textContent).toContain("Rp 0");
  });
});
