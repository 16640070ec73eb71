import { createFileRoute } from "@tanstack/react-router";
import { RekonsiliasiPage } from "@/features/berita-acara/components/rekonsiliasi/rekonsiliasi-page";

function RekonsiliasiBaRoute() {
  return <RekonsiliasiPage baId={Route.useParams().id} />;
}

export const Route = createFileRoute("/_authenticated/berita-acara/rekonsiliasi/$id")({
  component: RekonsiliasiBaRoute,
  errorComponent: ({ error }) => (
    <div role="alert" className="m-4 rounded-md border border-destructive p-4 text-destructive">
      <div className="font-semibold">Error</div>
      <div>{error instanceof Error && error.message ? error.message : "Terjadi kesalahan saat memuat halaman rekonsiliasi"}</div>
    </div>
  ),
});
