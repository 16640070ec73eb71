import { ChevronDownIcon, ChevronRightIcon } from "lucide-react";
import type * as React from "react";
import { useState } from "react";
import { Link } from "@tanstack/react-router";
import { Button } from "@/components/ui/button";
import { InfoPopover } from "@/components/ui/composites";
import { usePermission } from "@/lib/permissions";
import { RIGHTS } from "@/lib/rights";
import { useMillPaymentFilter } from "../hooks/use-mill-payment-filter";
import { MillPaymentFilterCard } from "./mill-payment-filter-card";
import { PoolSection } from "./pool-section";
import { RincianTagihanSection } from "./rincian-tagihan-section";
import { StatusLunasPanel } from "./status-lunas-panel";
import { SummaryCard } from "./summary-card";
import { TransferInputCard } from "./transfer-input-card";

/** A section whose content exists only while it is open. */
export function Section({ title, subtitle, open: initial = false, children }: { title: string; subtitle: string; open?: boolean; children: () => React.ReactNode }) {
  const [open, setOpen] = useState(initial);
  return (
    <section className="rounded-lg border">
      <button type="button" className="flex w-full items-center gap-2 px-4 py-3 text-left" aria-expanded={open} onClick={() => setOpen(!open)}>
        {open ? <ChevronDownIcon className="size-4" /> : <ChevronRightIcon className="size-4" />}
        <span className="font-semibold">{title}</span>
        <span className="text-sm text-muted-foreground">{subtitle}</span>
      </button>
      {open && <div className="space-y-4 border-t p-4">{children()}</div>}
    </section>
  );
}

/** The mill-payment screens without a menu entry of their own, for whoever may open them. */
function RelatedScreens() {
  const links = [
    { to: "/berita-acara/pembayaran", label: "Pembayaran Manual", may: usePermission(RIGHTS.ba.read) },
    { to: "/laporan/tagihan-mill", label: "Tagihan Reflas", may: usePermission(RIGHTS.report.tagihanMill) },
    { to: "/laporan/checklist-pembayaran", label: "Lap. Checklist Pembayaran", may: usePermission(RIGHTS.report.checklistPembayaran) },
  ].filter((l) => l.may);
  if (links.length === 0) return null;
  return (
    <div className="flex flex-wrap gap-2">
      {links.map((l) => (
        <Button key={l.to} variant="outline" size="sm" asChild>
          <Link to={l.to as never}>{l.label}</Link>
        </Button>
      ))}
    </div>
  );
}

/** "Pembayaran Mill": the money between the business and its mills, per company. */
export function PembayaranMillPage() {
  const state = useMillPaymentFilter();
  const { filter } = state;
  return (
    <div className="space-y-4 p-6">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <div className="flex items-center gap-1">
            <h1 className="text-2xl font-bold tracking-tight">Pembayaran Mill</h1>
            <InfoPopover
              title="Tentang Pembayaran Mill"
              align="start"
              sections={[
                { label: "Apa ini?", body: "Tagihan ke mill per PT, transfer yang masuk, dan bagaimana uang itu dialokasikan ke Berita Acara (BA)." },
                { label: "Cara baca Ringkasan", body: "Total Tagihan = DPP + PPN − PPH semua reflas; Sisa = yang belum dibayar. Ber-BA ikut tarif BA, Tanpa BA pakai tarif master/default." },
                { label: "Alur kerja (SoT)", body: "Catat transfer masuk → pool PT → alokasikan ke BA selesai rekonsiliasi (per reflas utuh) → reflas & BA ditandai lunas." },
                { label: "Auto alokasi mentok?", body: "Sisa pool kurang dari tagihan 1 reflas utuh, atau belum ada BA selesai rekonsiliasi yang belum lunas." },
              ]}
            />
          </div>
          <p className="text-sm text-muted-foreground">Tagihan ke mill, pencatatan uang masuk, dan status pelunasan — per PT.</p>
        </div>
        <RelatedScreens />
      </div>
      <MillPaymentFilterCard state={state} />
      {!filter.ptId ? (
        <p className="rounded-lg border p-6 text-center text-sm text-muted-foreground">Pilih PT untuk melihat ringkasan, saldo, dan tagihan mill.</p>
      ) : (
        <>
          <SummaryCard filter={filter} />
          <Section title="Saldo & Alokasi" subtitle="catat transfer masuk + alokasi ke BA" open>
            {() => (
              <>
                <TransferInputCard filter={filter} />
                <PoolSection filter={filter} />
              </>
            )}
          </Section>
          <Section title="Rincian Tagihan" subtitle="daftar reflas yang ditagih + export PDF">
            {() => <RincianTagihanSection filter={filter} />}
          </Section>
          <Section title="Status Pelunasan" subtitle="rekap pelunasan per bulan + export Excel">
            {() => <StatusLunasPanel filter={filter} />}
          </Section>
        </>
      )}
    </div>
  );
}
