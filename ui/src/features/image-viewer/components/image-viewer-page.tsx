import { ChevronLeftIcon, ChevronRightIcon, ImageIcon, XIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { PhotoViewer } from "@/components/photo-viewer";
import { ProtectedImage } from "@/components/protected-image";
import { Button } from "@/components/ui/button";
import { readGallery, startIndex, type ViewerSearch } from "@/lib/photo-zoom";
import { closeWindow, isDesktopShell } from "@/shell";

export type ImageViewerSearch = ViewerSearch;

/** The page of "/image-viewer": one photo, or a gallery with its arrows. */
export function ImageViewerPage({ search }: { search: ImageViewerSearch }) {
  const gallery = readGallery(search.gallery);
  const [pos, setPos] = useState(() => startIndex(search.index, gallery.length));
  const count = gallery.length;
  const current = count > 0 ? gallery[Math.min(pos, count - 1)] : undefined;
  const src = current ? current.src : search.src;
  const title = (current ? (current.label ?? search.title) : search.title) || "";

  useEffect(() => {
    if (count === 0) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "ArrowLeft") setPos((p) => Math.max(0, p - 1));
      if (e.key === "ArrowRight") setPos((p) => Math.min(count - 1, p + 1));
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [count]);

  if (!src) {
    return (
      <div className="flex h-screen flex-col items-center justify-center gap-3 text-muted-foreground">
        <ImageIcon className="size-16 opacity-30" />
        Tidak ada gambar untuk ditampilkan
      </div>
    );
  }
  const close = () => {
    if (isDesktopShell()) void closeWindow().catch(() => {});
  };
  return (
    <div className="flex h-screen flex-col">
      <div className="flex items-center gap-2 border-b bg-background px-4 py-2">
        <h1 className="min-w-0 flex-1 truncate font-medium">{title || "Foto"}</h1>
        {count > 0 && (
          <>
            <Button variant="ghost" size="icon-sm" title="Foto sebelumnya (←)" disabled={pos <= 0} onClick={() => setPos((p) => p - 1)}>
              <ChevronLeftIcon />
            </Button>
            <span className="text-sm tabular-nums" data-testid="gallery-counter">{`${pos + 1} / ${count}`}</span>
            <Button
              variant="ghost"
              size="icon-sm"
              title="Foto berikutnya (→)"
              disabled={pos >= count - 1}
              onClick={() => setPos((p) => p + 1)}
            >
              <ChevronRightIcon />
            </Button>
          </>
        )}
        <Button variant="ghost" size="icon-sm" title="Tutup" onClick={close}>
          <XIcon />
        </Button>
      </div>
      <div className="min-h-0 flex-1 p-4">
        <PhotoViewer fullscreenMode hideFullscreenButton contentKey={src}>
          <ProtectedImage
            key={src}
            src={src}
            alt={title || "Foto"}
            className="max-h-[calc(100vh-120px)] max-w-full object-contain"
          />
        </PhotoViewer>
      </div>
    </div>
  );
}
