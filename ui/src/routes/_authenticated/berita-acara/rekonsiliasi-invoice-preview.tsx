import { createFileRoute } from "@tanstack/react-router";
import { InvoicePreviewPage } from "@/features/berita-acara/components/invoice-preview/invoice-preview-page";

interface PreviewSearch {
  baId?: string;
  context?: "faktur-pajak";
}

function InvoicePreviewRoute() {
  const s = Route.useSearch();
  return <InvoicePreviewPage baId={s.baId} faktur={s.context === "faktur-pajak"} />;
}

export const Route = createFileRoute("/_authenticated/berita-acara/rekonsiliasi-invoice-preview")({
  validateSearch: (s: Record<string, unknown>): PreviewSearch => ({
    ...(typeof s.baId === "string" ? { baId: s.baId } : {}),
    ...(s.context === "faktur-pajak" ? { context: "faktur-pajak" as const } : {}),
  }),
  component: InvoicePreviewRoute,
});
