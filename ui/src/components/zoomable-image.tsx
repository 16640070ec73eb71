import { ProtectedImage } from "@/components/protected-image";
import { toast } from "@/lib/toast";
import { cn } from "@/lib/utils";
import { openStandaloneWindow } from "@/lib/windows";

export interface GalleryEntry {
  src: string;
  label?: string;
}

/** Opens "/image-viewer" for one photo, or for a gallery at `index`, in a window of 900 by 700. */
export function openImageWindow(src: string, title: string, gallery?: GalleryEntry[], index = 0): void {
  const search: Record<string, string> = { src, title };
  if (gallery && gallery.length > 1) {
    search.gallery = JSON.stringify(gallery);
    search.index = String(index);
  }
  try {
    const w = openStandaloneWindow("/image-viewer", search, { title, width: 900, height: 700 });
    w.created.catch(() => toast.error("Gagal membuka jendela baru"));
  } catch {
    toast.info("Membuka di jendela baru hanya tersedia di aplikasi desktop");
  }
}

/** A thumbnail that opens the image viewer on click, Enter or Space; nothing without an address. */
export function ZoomableImage({
  src,
  alt,
  title,
  gallery,
  index,
  className,
}: {
  src?: string | null;
  alt: string;
  title?: string;
  gallery?: GalleryEntry[];
  index?: number;
  className?: string;
}) {
  if (!src) return null;
  const open = () => openImageWindow(src, title || alt || "Foto", gallery, index);
  return (
    <div
      role="button"
      tabIndex={0}
      title="Klik untuk memperbesar"
      className={cn("cursor-zoom-in overflow-hidden rounded-md border", className)}
      onClick={open}
      onKeyDown={(e) => {
        if (e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          open();
        }
      }}
    >
      <ProtectedImage src={src} alt={alt} lazy className="h-full w-full object-cover" />
    </div>
  );
}
