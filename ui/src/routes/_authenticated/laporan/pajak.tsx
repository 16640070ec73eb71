import { createFileRoute, Outlet, redirect } from "@tanstack/react-router";

// The three tax reports; the bare address opens the PPN report.
export const Route = createFileRoute("/_authenticated/laporan/pajak")({
  beforeLoad: ({ location }) => {
    if (location.pathname.replace(/\/$/, "") === "/laporan/pajak") throw redirect({ to: "/laporan/pajak/ba", replace: true });
  },
  component: Outlet,
});
