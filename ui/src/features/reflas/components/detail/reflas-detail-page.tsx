import { useQuery } from "@tanstack/react-query";
import { ChevronLeftIcon, ChevronRightIcon, ExternalLinkIcon, XIcon } from "lucide-react";
import { useEffect, useState } from "react";
import type * as React from "react";
import { StatusBadge } from "@/components/form/status-badge";
import { PhotoViewer } from "@/components/photo-viewer";
import { ProtectedImage } from "@/components/protected-image";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Skeleton } from "@/components/ui/small";
import { formatCalendarDay } from "@/lib/calendar-day";
import { formatCurrency, formatDate, formatInteger } from "@/lib/format";
import { cn } from "@/lib/utils";
import { reflasKeys, reflasService, type Reflas } from "@/entities/reflas/api";
import { isBrondolanKind, isTbsKind } from "../../lib/reflas-list-rules";
import { openNotaDetail } from "../../lib/reflas-windows";

// The longest id the page asks for; anything longer names no delivery.
const MAX_ID = 256;

const isNum = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const dash = (v: unknown) => (typeof v === "string" && v.trim() !== "" ? v : "-");
const weight = (v: unknown) => (isNum(v) ? `${formatInteger(v)} kg` : "-");

function Item({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div>
      <div className="text-xs text-muted-foreground">{label}</div>
      <div className="font-medium">{children}</div>
    </div>
  );
}

interface Photo {
  label: string;
  src: string;
}

function photosOf(r: Reflas): Photo[] {
  const out: Photo[] = [];
  if (typeof r.fotoReflas === "string" && r.fotoReflas !== "") out.push({ label: "Foto Reflas", src: r.fotoReflas });
  if (typeof r.fotoSuratJalan === "string" && r.fotoSuratJalan !== "") out.push({ label: "Foto Surat Jalan", src: r.fotoSuratJalan });
  return out;
}

function Dots({ count, at, onPick }: { count: number; at: number; onPick: (i: number) => void }) {
  return (
    <div className="flex justify-center gap-1.5">
      {Array.from({ length: count }, (_, i) => (
        <button key={i} type="button" aria-label={`Foto ${i + 1}`} className={cn("size-2 rounded-full", i === at ? "bg-primary" : "bg-muted-foreground/40")} onClick={() => onPick(i)} />
      ))}
    </div>
  );
}

function PhotoCard({ r }: { r: Reflas }) {
  const photos = photosOf(r);
  const [at, setAt] = useState(0);
  const [full, setFull] = useState(false);
  const count = photos.length;
  const step = (d: number) => setAt((i) => (i + d + count) % count);
  useEffect(() => {
    if (!full) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setFull(false);
      if (e.key === "ArrowLeft") setAt((i) => (i - 1 + count) % count);
      if (e.key === "ArrowRight") setAt((i) => (i + 1) % count);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [full, count]);
  const current = photos[Math.min(at, count - 1)];
  return (
    <Card>
      <CardHeader>
        <CardTitle>Foto Dokumen</CardTitle>
      </CardHeader>
      <CardContent className="space-y-2">
        {!current ? (
          <p className="text-sm text-muted-foreground">Tidak ada foto dokumen</p>
        ) : (
          <>
            <div className="text-sm font-medium">{current.label}</div>
            <div className="relative" onDoubleClick={() => setFull(true)} data-testid="reflas-photo">
              <ProtectedImage src={current.src} alt={current.label} className="max-h-72 w-full rounded-md object-contain" />
              {count > 1 && (
                <>
                  <Button variant="secondary" size="icon" className="absolute top-1/2 left-1 -translate-y-1/2" aria-label="Foto sebelumnya" onClick={() => step(-1)}>
                    <ChevronLeftIcon />
                  </Button>
                  <Button variant="secondary" size="icon" className="absolute top-1/2 right-1 -translate-y-1/2" aria-label="Foto berikutnya" onClick={() => step(1)}>
                    <ChevronRightIcon />
                  </Button>
                </>
              )}
            </div>
            {count > 1 && <Dots count={count} at={at} onPick={setAt} />}
          </>
        )}
        <div className="flex gap-3 text-xs">
          <span className={cn(r.fotoReflas ? "text-green-600" : "text-muted-foreground")}>Reflas</span>
          <span className={cn(r.fotoSuratJalan ? "text-green-600" : "text-muted-foreground")}>Surat Jalan</span>
        </div>
        {current && <p className="text-xs text-muted-foreground">Double-click untuk memperbesar</p>}
      </CardContent>
      {full && current && (
        <div className="fixed inset-0 z-50 flex flex-col bg-black/90 p-4" onClick={(e) => e.target === e.currentTarget && setFull(false)} data-testid="reflas-photo-full">
          <div className="flex items-center justify-between text-white">
            <span>{current.label}</span>
            <Button variant="ghost" size="icon" className="text-white" aria-label="Tutup" onClick={() => setFull(false)}>
              <XIcon />
            </Button>
          </div>
          <PhotoViewer className="flex-1" contentKey={current.src}>
            <ProtectedImage src={current.src} alt={current.label} className="max-h-full max-w-full object-contain" />
          </PhotoViewer>
          {count > 1 && (
            <div className="flex items-center justify-center gap-3 pt-2">
              <Button variant="secondary" size="icon" aria-label="Foto sebelumnya" onClick={() => step(-1)}>
                <ChevronLeftIcon />
              </Button>
              <Dots count={count} at={at} onPick={setAt} />
              <Button variant="secondary" size="icon" aria-label="Foto berikutnya" onClick={() => step(1)}>
                <ChevronRightIcon />
              </Button>
            </div>
          )}
        </div>
      )}
    </Card>
  );
}

function paidText(paid: unknown, at: unknown, yes: string, no: string): string {
  if (paid !== true) return no;
  return typeof at === "string" && at ? `${yes} (${formatDate(at, "dd MMM yyyy HH:mm")})` : yes;
}

function ReflasDetail({ r }: { r: Reflas }) {
  const tbs = isTbsKind(r) && isNum(r.hargaTbs);
  const brondolan = isBrondolanKind(r) && isNum(r.hargaBrondolan);
  return (
    <div className="space-y-4">
      <div>
        <h1 className="text-2xl font-bold tracking-tight">Detail Reflas</h1>
        <p className="text-sm text-muted-foreground">Informasi lengkap reflas {r.noReflas}</p>
      </div>
      <div className="grid gap-4 md:grid-cols-2">
        <Card>
          <CardHeader>
            <CardTitle>Informasi Dasar</CardTitle>
          </CardHeader>
          <CardContent className="grid grid-cols-2 gap-3 text-sm">
            <Item label="No Reflas">{dash(r.noReflas)}</Item>
            <Item label="Tanggal Reflas">{formatCalendarDay(r.tanggalReflas)}</Item>
            <Item label="Mill">
              {dash(r.millNama)} ({dash(r.millKode)})
            </Item>
            <Item label="Relasi">{dash(r.supplierNama)}</Item>
            <Item label="Supir">{dash(r.supir)}</Item>
            <Item label="No Polisi">{dash(r.noPolisi)}</Item>
            <Item label="No Surat Jalan">{dash(r.noSuratJalan)}</Item>
            <Item label="Status">
              <StatusBadge of="reflas" status={r.status} />
            </Item>
          </CardContent>
        </Card>
        <PhotoCard r={r} />
        <Card>
          <CardHeader>
            <CardTitle>Berat & Harga</CardTitle>
          </CardHeader>
          <CardContent className="grid grid-cols-2 gap-3 text-sm">
            <Item label="Bruto / berat kotor (kg)">{weight(isNum(r.bruto) ? r.bruto : r.beratNetto)}</Item>
            <Item label="Grading (kg)">{weight(r.gradingKg)}</Item>
            <Item label="Grading (%)">{isNum(r.gradingPersen) ? `${r.gradingPersen.toFixed(1)}%` : "-"}</Item>
            <Item label="Netto / berat bersih (kg)">{weight(r.netto)}</Item>
            {tbs && <Item label="Harga TBS (per kg)">{formatCurrency(r.hargaTbs as number)}</Item>}
            {brondolan && <Item label="Harga Brondolan (per kg)">{formatCurrency(r.hargaBrondolan as number)}</Item>}
            {isNum(r.hargaBeratMentah) && r.hargaBeratMentah > 0 && <Item label="Harga Berat Mentah (per kg)">{formatCurrency(r.hargaBeratMentah)}</Item>}
            <Item label="Nilai Reflas">
              <span className="text-lg font-bold text-primary">{isNum(r.nilaiReflas) ? formatCurrency(Math.round(r.nilaiReflas)) : "-"}</span>
            </Item>
          </CardContent>
        </Card>
        {r.nota?.id && (
          <Card>
            <CardHeader>
              <CardTitle>Informasi Nota</CardTitle>
            </CardHeader>
            <CardContent className="grid grid-cols-2 gap-3 text-sm">
              <Item label="No Nota">{dash(r.nota.noNota)}</Item>
              <Item label="Tanggal Nota">{formatCalendarDay(r.nota.tanggalNota)}</Item>
              <div className="col-span-2">
                <Button variant="outline" size="sm" onClick={() => r.nota && openNotaDetail(r.nota)}>
                  <ExternalLinkIcon /> Lihat Detail Nota
                </Button>
              </div>
            </CardContent>
          </Card>
        )}
        {r.invoice && (
          <Card>
            <CardHeader>
              <CardTitle>Informasi Invoice</CardTitle>
            </CardHeader>
            <CardContent className="grid grid-cols-2 gap-3 text-sm">
              <Item label="No Invoice">{dash(r.invoice.noInvoice)}</Item>
              <Item label="Tanggal Invoice">{formatCalendarDay(r.invoice.tanggalInvoice)}</Item>
              <Item label="Status Invoice">
                <StatusBadge of="invoice" status={r.invoice.status} />
              </Item>
            </CardContent>
          </Card>
        )}
        {r.beritaAcara && (
          <Card>
            <CardHeader>
              <CardTitle>Informasi Berita Acara</CardTitle>
            </CardHeader>
            <CardContent className="grid grid-cols-2 gap-3 text-sm">
              <Item label="Periode">
                {formatCalendarDay(r.beritaAcara.periodeAwal)} - {formatCalendarDay(r.beritaAcara.periodeAkhir)}
              </Item>
              <Item label="Tanggal Terima">{formatCalendarDay(r.beritaAcara.tanggalTerima)}</Item>
              <Item label="Status Rekonsiliasi">
                <StatusBadge of="rekonsiliasi" status={r.beritaAcara.statusRekonsiliasi} />
              </Item>
            </CardContent>
          </Card>
        )}
        <Card>
          <CardHeader>
            <CardTitle>Status Pembayaran</CardTitle>
          </CardHeader>
          <CardContent className="grid gap-3 text-sm">
            <Item label="Pembayaran dari Mill">{paidText(r.paidByMill, r.tanggalPaidByMill, "Sudah dibayar", "Belum dibayar")}</Item>
            <Item label="Pembayaran ke Supplier">{paidText(r.paidToSupplier, r.tanggalPaidToSupplier, "Sudah dibayar", "Belum dibayar")}</Item>
            <Item label="Rekonsiliasi">{paidText(r.isRekonsiliasi, r.tanggalRekonsiliasi, "Sudah rekonsiliasi", "Belum rekonsiliasi")}</Item>
          </CardContent>
        </Card>
        <Card>
          <CardHeader>
            <CardTitle>Info Tracking</CardTitle>
          </CardHeader>
          <CardContent className="grid gap-3 text-sm">
            <Item label="Input Oleh">{dash(r.createdByNama)}</Item>
            <Item label="Tanggal Input">{formatDate(r.createdAt ?? null, "dd MMM yyyy HH:mm")}</Item>
            <Item label="Terakhir Update">{formatDate(r.updatedAt ?? null, "dd MMM yyyy HH:mm")}</Item>
          </CardContent>
        </Card>
      </div>
    </div>
  );
}

export function ReflasDetailPage({ reflasId }: { reflasId?: string }) {
  const usable = !!reflasId && reflasId.length <= MAX_ID;
  const q = useQuery({
    queryKey: reflasKeys.one(reflasId ?? ""),
    queryFn: () => reflasService.getReflasById(reflasId ?? ""),
    enabled: usable,
    retry: false,
    refetchOnWindowFocus: false,
  });
  let body: React.ReactNode;
  if (!reflasId) body = <p className="text-muted-foreground">ID reflas tidak ditemukan.</p>;
  else if (usable && q.isLoading)
    body = (
      <div className="space-y-3">
        <Skeleton className="h-8 w-1/3" />
        <Skeleton className="h-48 w-full" />
      </div>
    );
  else if (!usable || !q.data) body = <p className="text-muted-foreground">Reflas tidak ditemukan.</p>;
  else body = <ReflasDetail r={q.data} />;
  return (
    <div className="mx-auto max-w-5xl p-4" data-testid="reflas-detail-page">
      {body}
    </div>
  );
}
