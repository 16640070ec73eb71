import { render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

vi.mock("@/shell", () => ({ invoke: vi.fn(), isDesktopShell: () => false, getCurrentWindowLabel: () => "main", notification: {} }));

import { formatCurrency } from "@/lib/format";
import { HeadlineCards } from "./dashboard-page";

const money = (n: number) => formatCurrency(n).replace(/\u00a0/g, " ");

describe("the headline cards", () => {
  it("the cash card shows the main cash account's balance, the one beside it in the header, not the sum of all accounts", () => {
    render(
      <HeadlineCards
        d={{
          stats: { saldoKasCVVarlo: 111_000_000 },
          ringkasanKas: { kategori: [{ kasNama: "KAS VARLO", saldoAkhir: 111_000_000 }, { kasNama: "PERON", saldoAkhir: 28_400_000 }], total: 139_400_000 },
        }}
        loading={false}
        go={() => undefined}
      />,
    );
    const card = screen.getByTestId("stat-Saldo Kas");
    expect(card.textContent).toContain(money(111_000_000));
    expect(card.textContent).not.toContain(money(139_400_000));
  });
});
