import { Maximize2Icon, RotateCwIcon, ScanIcon, ZoomInIcon, ZoomOutIcon } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import type * as React from "react";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogTitle } from "@/components/ui/dialog";
import { MAX_ZOOM, type Pan, zoomAtPoint } from "@/lib/photo-zoom";
import { cn } from "@/lib/utils";

/** A frame with zoom, panning, pinch, rotation and a full-screen view around any content. */
export function PhotoViewer({
  children,
  className,
  hideFullscreenButton = false,
  fullscreenMode = false,
  contentKey,
}: {
  children: React.ReactNode;
  className?: string;
  hideFullscreenButton?: boolean;
  fullscreenMode?: boolean;
  /** Changes with the picture: zoom and pan start again, the rotation stays. */
  contentKey?: string;
}) {
  const [zoom, setZoom] = useState(1);
  const [pan, setPan] = useState<Pan>({ x: 0, y: 0 });
  const [rotation, setRotation] = useState(0);
  const [dragging, setDragging] = useState(false);
  const [full, setFull] = useState(false);
  const viewport = useRef<HTMLDivElement>(null);
  const dragOffset = useRef<Pan>({ x: 0, y: 0 });
  const pinch = useRef<{ dist: number; zoom: number; pan: Pan } | null>(null);
  const state = useRef({ zoom, pan });
  useEffect(() => {
    state.current = { zoom, pan };
  }, [zoom, pan]);

  const [lastKey, setLastKey] = useState(contentKey);
  if (lastKey !== contentKey) {
    setLastKey(contentKey);
    setZoom(1);
    setPan({ x: 0, y: 0 });
  }

  const apply = (x: number, y: number, requested: number, from = state.current) => {
    const el = viewport.current;
    if (!el) return;
    const r = zoomAtPoint(x, y, requested, from.zoom, from.pan, el.clientWidth, el.clientHeight);
    setZoom(r.zoom);
    setPan(r.pan);
  };
  const atCentre = (requested: number) => {
    const el = viewport.current;
    if (el) apply(el.clientWidth / 2, el.clientHeight / 2, requested);
  };

  // The wheel is taken before the page can scroll: React's wheel listener is passive.
  useEffect(() => {
    const el = viewport.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      e.stopPropagation();
      const rect = el.getBoundingClientRect();
      const z = state.current.zoom;
      const requested = e.ctrlKey ? z - e.deltaY * 0.01 : e.deltaY > 0 ? z - 0.1 : z + 0.1;
      apply(e.clientX - rect.left, e.clientY - rect.top, requested);
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  });

  const local = (clientX: number, clientY: number) => {
    const rect = viewport.current?.getBoundingClientRect();
    return { x: clientX - (rect?.left ?? 0), y: clientY - (rect?.top ?? 0) };
  };
  const startDrag = (x: number, y: number) => {
    if (zoom <= 1) return;
    dragOffset.current = { x: x - pan.x, y: y - pan.y };
    setDragging(true);
  };
  const moveDrag = (x: number, y: number) => {
    if (dragging) setPan({ x: x - dragOffset.current.x, y: y - dragOffset.current.y });
  };

  const onTouchStart = (e: React.TouchEvent) => {
    const [a, b] = [e.touches[0], e.touches[1]];
    if (a && b) {
      pinch.current = { dist: Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY), zoom, pan };
    } else if (a) startDrag(a.clientX, a.clientY);
  };
  const onTouchMove = (e: React.TouchEvent) => {
    const [a, b] = [e.touches[0], e.touches[1]];
    if (a && b && pinch.current && pinch.current.dist > 0) {
      const d = Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY);
      const mid = local((a.clientX + b.clientX) / 2, (a.clientY + b.clientY) / 2);
      apply(mid.x, mid.y, (pinch.current.zoom * d) / pinch.current.dist, pinch.current);
    } else if (a) moveDrag(a.clientX, a.clientY);
  };
  const onTouchEnd = (e: React.TouchEvent) => {
    if (e.touches.length < 2) pinch.current = null;
    if (e.touches.length === 0) {
      setDragging(false);
      if (zoom <= 1) setPan({ x: 0, y: 0 });
    }
  };

  return (
    <div
      className={cn(
        "relative flex w-full flex-col overflow-hidden rounded-md border bg-muted/30",
        fullscreenMode ? "min-h-[80vh]" : "min-h-[60vh]",
        className,
      )}
      data-testid="photo-viewer"
    >
      <div className="absolute top-4 right-4 z-10 flex items-center gap-1 rounded-md border bg-background/90 p-1">
        <Button variant="ghost" size="icon-sm" title="Zoom out" onClick={() => atCentre(zoom - 0.25)}>
          <ZoomOutIcon />
        </Button>
        <span className="w-12 text-center text-xs tabular-nums" data-testid="zoom-text">
          {`${Math.round(zoom * 100)}%`}
        </span>
        <Button variant="ghost" size="icon-sm" title="Zoom in" disabled={zoom >= MAX_ZOOM} onClick={() => atCentre(zoom + 0.25)}>
          <ZoomInIcon />
        </Button>
        <Button
          variant="ghost"
          size="icon-sm"
          title="Reset zoom"
          disabled={zoom === 1}
          onClick={() => {
            setZoom(1);
            setPan({ x: 0, y: 0 });
          }}
        >
          <ScanIcon />
        </Button>
        <Button variant="ghost" size="icon-sm" title="Putar 90°" onClick={() => setRotation((r) => (r + 90) % 360)}>
          <RotateCwIcon />
        </Button>
        {!hideFullscreenButton && (
          <Button variant="ghost" size="icon-sm" title="Full screen" onClick={() => setFull(true)}>
            <Maximize2Icon />
          </Button>
        )}
      </div>
      <div
        ref={viewport}
        className={cn(
          "relative flex min-h-[300px] flex-1 touch-none items-center justify-center overflow-hidden select-none",
          dragging ? "cursor-grabbing" : "cursor-grab",
        )}
        onMouseDown={(e) => startDrag(e.clientX, e.clientY)}
        onMouseMove={(e) => moveDrag(e.clientX, e.clientY)}
        onMouseUp={() => setDragging(false)}
        onMouseLeave={() => setDragging(false)}
        onTouchStart={onTouchStart}
        onTouchMove={onTouchMove}
        onTouchEnd={onTouchEnd}
        onDragStart={(e) => e.preventDefault()}
      >
        <div
          className="flex items-center justify-center"
          style={{
            transform: `translate(${pan.x}px, ${pan.y}px) scale(${zoom})`,
            transition: dragging ? "none" : "transform 0.1s ease-out",
          }}
        >
          <div style={{ transform: `rotate(${rotation}deg)`, transition: "transform 0.1s ease-out" }}>{children}</div>
        </div>
      </div>
      <div className="pointer-events-none absolute bottom-4 left-4 text-xs text-muted-foreground">
        Scroll untuk zoom • Putar 90° • Drag untuk geser (saat zoom)
      </div>
      {full && (
        <Dialog open={full} onOpenChange={setFull}>
          <DialogContent className="h-[90vh] w-[90vw] max-w-none p-0 sm:max-w-none">
            <DialogTitle className="sr-only">Foto</DialogTitle>
            <PhotoViewer hideFullscreenButton fullscreenMode contentKey={contentKey}>
              {children}
            </PhotoViewer>
          </DialogContent>
        </Dialog>
      )}
    </div>
  );
}
