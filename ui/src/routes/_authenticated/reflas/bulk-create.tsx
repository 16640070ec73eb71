import { createFileRoute } from "@tanstack/react-router";
import { BulkReflasInputPage } from "@/features/reflas/components/bulk/bulk-reflas-input-page";
import { bulkReflasSources } from "./-bulk-reflas-sources";

export const Route = createFileRoute("/_authenticated/reflas/bulk-create")({
  component: () => <BulkReflasInputPage sources={bulkReflasSources} />,
});
