import { ImageIcon, Loader2Icon, RefreshCwIcon } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { protectedImageCache } from "@/lib/protected-image-cache";
import { readRestBytes, restFetch } from "@/lib/rest";
import { MAX_SERVER_FILE_MB, serverFileUrl } from "@/lib/server-files";
import { cn } from "@/lib/utils";
import { useAuthStore } from "@/stores/auth-store";

const BOX = "flex h-48 flex-col items-center justify-center gap-2 rounded-md bg-muted text-sm text-muted-foreground";

/** A picture of the server, fetched with the session's bearer token. */
export function ProtectedImage({
  src,
  alt,
  className,
  lazy = false,
}: {
  src?: string;
  alt: string;
  className?: string;
  lazy?: boolean;
}) {
  const token = useAuthStore((s) => s.token);
  // The outcome of the last load, for the source and attempt it belongs to.
  const [result, setResult] = useState<{ key: string; url: string | null; error: string | null }>({
    key: "",
    url: null,
    error: null,
  });
  const [retry, setRetry] = useState(0);
  const [visible, setVisible] = useState(!lazy);
  const box = useRef<HTMLDivElement>(null);
  const key = `${retry}|${token ?? ""}|${src ?? ""}`;

  useEffect(() => {
    if (visible || !box.current) return;
    const io = new IntersectionObserver((entries) => entries.some((e) => e.isIntersecting) && setVisible(true), {
      rootMargin: "100px",
      threshold: 0.01,
    });
    io.observe(box.current);
    return () => io.disconnect();
  }, [visible]);

  useEffect(() => {
    if (!visible || !src || !token) return;
    const abort = new AbortController();
    let taken = false;
    const done = (url: string | null, error: string | null) => {
      if (!abort.signal.aborted) setResult({ key, url, error });
    };
    void (async () => {
      const cached = protectedImageCache.take(src);
      if (cached) {
        taken = true;
        return done(cached, null);
      }
      const target = serverFileUrl(src);
      if (!target) return done(null, "Alamat foto bukan dari server aplikasi");
      try {
        const reply = await restFetch(target, { signal: abort.signal }, true);
        const file = await readRestBytes(reply, MAX_SERVER_FILE_MB * 1024 * 1024, `Gagal memuat gambar: ${reply.status}`);
        const blob = new Blob([file.bytes], file.type ? { type: file.type } : {});
        if (abort.signal.aborted) return;
        const objectUrl = URL.createObjectURL(blob);
        protectedImageCache.put(src, objectUrl);
        taken = true;
        done(objectUrl, null);
      } catch (e) {
        if (abort.signal.aborted) return;
        console.error("Failed to load protected image:", e);
        done(null, e instanceof Error ? e.message : String(e));
      }
    })();
    return () => {
      abort.abort();
      if (taken) protectedImageCache.release(src);
    };
  }, [src, token, key, visible]);

  const missing = !src || !token;
  const loading = !missing && result.key !== key;
  const url = result.key === key ? result.url : null;
  const error = missing ? "No source or token" : result.key === key ? result.error : null;

  if (!src) {
    return (
      <div className={BOX}>
        <ImageIcon className="size-8" />
        Tidak ada foto
      </div>
    );
  }
  if (!visible) {
    return (
      <div ref={box} className={cn(BOX, "min-h-[120px]")}>
        Memuat...
      </div>
    );
  }
  if (loading) {
    return (
      <div className={BOX}>
        <Loader2Icon className="size-6 animate-spin" />
        Memuat foto...
      </div>
    );
  }
  if (error || !url) {
    return (
      <div className={cn(BOX, "border border-destructive/50")}>
        <ImageIcon className="size-8" />
        <span>Gagal memuat foto</span>
        {error && <span className="max-w-xs truncate text-xs text-destructive">{error}</span>}
        <Button
          variant="outline"
          size="sm"
          onClick={() => setRetry((r) => r + 1)}
        >
          <RefreshCwIcon />
          Coba lagi
        </Button>
      </div>
    );
  }
  return (
    <img src={url} alt={alt} className={className} draggable={false} onError={() => setResult({ key, url: null, error: "Failed to display image" })} />
  );
}
