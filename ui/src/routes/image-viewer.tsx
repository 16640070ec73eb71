import { createFileRoute } from "@tanstack/react-router";
import { ImageViewerPage } from "@/features/image-viewer/components/image-viewer-page";
import { viewerSearch } from "@/lib/photo-zoom";

function ImageViewerRoute() {
  return <ImageViewerPage search={Route.useSearch()} />;
}

export const Route = createFileRoute("/image-viewer")({
  validateSearch: viewerSearch,
  component: ImageViewerRoute,
});
