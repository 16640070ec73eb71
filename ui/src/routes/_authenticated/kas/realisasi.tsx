import { createFileRoute, redirect } from "@tanstack/react-router";

// Realisations are entered on the day's report.
export const Route = createFileRoute("/_authenticated/kas/realisasi")({
  beforeLoad: () => {
    throw redirect({ to: "/kas/laporan-harian-pembukuan" });
  },
});
