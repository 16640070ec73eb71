import { createFileRoute, redirect } from "@tanstack/react-router";
import { LaporanLabaPage } from "@/features/laporan/components/laporan-laba-page";
import { RIGHTS } from "@/lib/rights";
import { useAuthStore } from "@/stores/auth-store";

// The one guarded report: the profit needs the right its menu entry and the back end ask for.
export const Route = createFileRoute("/_authenticated/laporan/laba")({
  beforeLoad: () => {
    if (!useAuthStore.getState().hasPermission(RIGHTS.report.profit)) throw redirect({ to: "/", replace: true });
  },
  component: LaporanLabaPage,
});
