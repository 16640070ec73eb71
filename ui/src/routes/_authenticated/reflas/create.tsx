import { createFileRoute, redirect } from "@tanstack/react-router";

// Deliveries are created only in the day's grid.
export const Route = createFileRoute("/_authenticated/reflas/create")({
  beforeLoad: () => {
    throw redirect({ to: "/reflas/bulk-create", replace: true });
  },
});
