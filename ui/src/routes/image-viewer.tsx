import { createFileRoute } from "@tanstack/react-router";
import { type ImageViewerSearch, ImageViewerPage } from "@/features/image-viewer/components/image-viewer-page";

function ImageViewerRoute() {
  return <ImageViewerPage search={Route.useSearch()} />;
}

export const Route = createFileRoute("/image-viewer")({
  validateSearch: (s: Record<string, unknown>): ImageViewerSearch => ({
    ...(typeof s.src === "string" ? { src: s.src } : {}),
    ...(typeof s.title === "string" ? { title: s.title } : {}),
    ...(typeof s.gallery === "string" ? { gallery: s.gallery } : {}),
    ...(typeof s.index === "number" || typeof s.index === "string" ? { index: s.index } : {}),
  }),
  component: ImageViewerRoute,
});
