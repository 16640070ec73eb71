import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { BookOpenIcon } from "lucide-react";
import { useMemo, useState } from "react";
import { Button } from "@/components/ui/button";
import { InfoPopover } from "@/components/ui/composites";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "@/components/ui/small";
import { reportQueries } from "../api/buku-kas-report-service";
import { agingSnapshot, periodLabel, periodOf, periodOptions } from "../lib/periode";
import { AgingTab } from "./aging-tab";
import { ArusKasTab } from "./arus-kas-tab";
import { LabaRugiTab } from "./laba-rugi-tab";
import { AnggapLunasTab, NeracaTab } from "./neraca-tab";
import { RingkasanTab } from "./ringkasan-tab";

const HELP = [
  { label: "Apa ini?", body: "Gambaran keuangan usaha per bulan seperti dihitung server. Semua tab mengikuti periode yang dipilih di kanan atas." },
  {
    label: "Isi 5 tab",
    body: "Ringkasan (modal, arus kas, utang-piutang, dokumen), Laba Rugi (cash & akrual), Arus Kas (laporan standar), Aging (umur utang-piutang), Neraca (aset = kewajiban + modal), dan Anggap Lunas (nota lunas dengan recehan).",
  },
  { label: "Tips", body: "Pilih bulan mana saja dari 12 bulan ke belakang sampai 3 bulan ke depan." },
];

export function RingkasanBukuKasPage() {
  const [periode, setPeriode] = useState(() => periodOf(new Date()));
  const available = useQuery(reportQueries.periodeAvailable());
  const options = useMemo(() => periodOptions(Array.isArray(available.data) ? available.data : []), [available.data]);
  const asOf = agingSnapshot(periode);
  const navigate = useNavigate();
  return (
    <div className="space-y-4 p-6">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <div className="flex items-center gap-1">
            <h1 className="text-2xl font-bold tracking-tight">Ringkasan Buku Kas</h1>
            <InfoPopover title="Tentang Ringkasan Buku Kas" sections={HELP} align="start" />
          </div>
          <p className="text-sm text-muted-foreground">Gambaran modal, arus kas, utang-piutang, dan dokumen per periode</p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          {/* The cash book has no menu entry: its way in is here. */}
          <Button variant="outline" onClick={() => void navigate({ to: "/pembukuan/buku-kas" })}>
            <BookOpenIcon />
            Buku Kas
          </Button>
          <Select value={periode} onValueChange={setPeriode}>
            <SelectTrigger className="w-48" aria-label="Periode">
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              {options.map((p) => (
                <SelectItem key={p} value={p}>
                  {periodLabel(p)}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </div>
      </div>
      <Tabs defaultValue="ringkasan">
        <TabsList>
          <TabsTrigger value="ringkasan">Ringkasan</TabsTrigger>
          <TabsTrigger value="laba-rugi">Laba Rugi</TabsTrigger>
          <TabsTrigger value="arus-kas">Arus Kas</TabsTrigger>
          <TabsTrigger value="aging">Aging</TabsTrigger>
          <TabsTrigger value="neraca">Neraca</TabsTrigger>
          <TabsTrigger value="anggap-lunas">Anggap Lunas</TabsTrigger>
        </TabsList>
        <TabsContent value="ringkasan" className="pt-2">
          <RingkasanTab periode={periode} />
        </TabsContent>
        <TabsContent value="laba-rugi" className="pt-2">
          <LabaRugiTab periode={periode} />
        </TabsContent>
        <TabsContent value="arus-kas" className="pt-2">
          <ArusKasTab periode={periode} />
        </TabsContent>
        <TabsContent value="aging" className="pt-2">
          <AgingTab asOf={asOf} />
        </TabsContent>
        <TabsContent value="neraca" className="pt-2">
          <NeracaTab periode={periode} />
        </TabsContent>
        <TabsContent value="anggap-lunas" className="pt-2">
          <AnggapLunasTab periode={periode} />
        </TabsContent>
      </Tabs>
    </div>
  );
}
