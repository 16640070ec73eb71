import { createFileRoute, redirect } from "@tanstack/react-router";

// The older address of the tax report.
export const Route = createFileRoute("/_authenticated/berita-acara/faktur")({
  beforeLoad: () => {
    throw redirect({ to: "/laporan/pajak/ba", replace: true });
  },
});
