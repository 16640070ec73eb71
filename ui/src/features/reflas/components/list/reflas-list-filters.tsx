import { endOfMonth, startOfMonth, subDays } from "date-fns";
import { SearchIcon } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { DatePicker } from "@/components/ui/date-picker";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { fromCalendarDay, toCalendarDay } from "@/lib/calendar-day";
import type { ReflasFilters } from "@/stores/saved-filters";
import type { Mill } from "@/entities/mill/types";
import type { Perusahaan } from "@/entities/perusahaan/types";
import type { Supplier } from "@/entities/supplier/types";

type Choice = { value: string; label: string };
const STATUS: Choice[] = [
  { value: "belum_dinota", label: "Belum Nota" },
  { value: "dalam_nota", label: "Dalam Nota" },
  { value: "lunas", label: "Lunas" },
];
const yesNo = (yes: string, no: string): Choice[] => [
  { value: "true", label: yes },
  { value: "false", label: no },
];
const REKON = yesNo("Sudah Rekonsiliasi", "Belum Rekonsiliasi");
const PAID = yesNo("Sudah Dibayar", "Belum Dibayar");
const FOTO = yesNo("Ada Foto", "Belum Ada Foto");

function ChoiceSelect({ label, items, value, onSelect, placeholder = "Pilih Status", search = "Cari...", all = "Semua" }: {
  label: string;
  items: Choice[];
  value: string | undefined;
  onSelect: (v: string | undefined) => void;
  placeholder?: string;
  search?: string;
  all?: string;
}) {
  return (
    <SearchableSelect<Choice>
      label={label}
      items={items}
      value={value}
      onSelect={onSelect}
      placeholder={placeholder}
      searchPlaceholder={search}
      allLabel={all}
      itemKey={(c) => c.value}
      itemLabel={(c) => c.label}
    />
  );
}

function TextFilter({ id, label, placeholder, value, onChange }: { id: string; label: string; placeholder: string; value: string; onChange: (v: string) => void }) {
  return (
    <div className="grid gap-1.5">
      <Label htmlFor={id}>{label}</Label>
      <div className="relative">
        <SearchIcon className="absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
        <Input id={id} className="pl-8" placeholder={placeholder} value={value} maxLength={200} onChange={(e) => onChange(e.target.value)} />
      </div>
    </div>
  );
}

export function ReflasListFilters({
  filters,
  mills,
  pts,
  suppliers,
  onChange,
  actions,
}: {
  filters: ReflasFilters;
  mills: readonly Mill[];
  pts: readonly Perusahaan[];
  suppliers: readonly Supplier[];
  onChange: (f: Partial<ReflasFilters>) => void;
  actions: React.ReactNode;
}) {
  const range = (from: Date, to: Date) => onChange({ tanggalFrom: toCalendarDay(from), tanggalTo: toCalendarDay(to) });
  const now = new Date();
  return (
    <Card data-testid="reflas-filters">
      <CardHeader>
        <CardTitle>Filter</CardTitle>
        <CardDescription>Gunakan filter di bawah untuk mencari dan menyaring data reflas</CardDescription>
      </CardHeader>
      <CardContent className="space-y-3">
        <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-4">
          <TextFilter id="reflas-search" label="Cari No Reflas" placeholder="Cari no reflas..." value={filters.search} onChange={(search) => onChange({ search })} />
          <ChoiceSelect label="Status" items={STATUS} value={filters.statusFilter} onSelect={(statusFilter) => onChange({ statusFilter })} search="Cari status..." all="Semua Status" />
          <SearchableSelect<Mill>
            label="Mill"
            items={[...mills]}
            value={filters.millFilter}
            onSelect={(millFilter) => onChange({ millFilter })}
            placeholder="Pilih Mill"
            searchPlaceholder="Cari mill..."
            allLabel="Semua Mill"
            itemKey={(m) => m.id}
            itemLabel={(m) => `${m.kode} - ${m.nama}`}
            itemSearchValue={(m) => `${m.kode} ${m.nama}`}
          />
          <SearchableSelect<Perusahaan>
            label="PT"
            items={[...pts]}
            value={filters.ptFilter}
            onSelect={(ptFilter) => onChange({ ptFilter })}
            placeholder="Pilih PT"
            searchPlaceholder="Cari PT..."
            allLabel="Semua PT"
            itemKey={(p) => p.id}
            itemLabel={(p) => p.nama}
          />
          <SearchableSelect<Supplier>
            label="Relasi"
            items={[...suppliers]}
            value={filters.supplierFilter}
            onSelect={(supplierFilter) => onChange({ supplierFilter })}
            placeholder="Pilih Relasi"
            searchPlaceholder="Cari relasi..."
            allLabel="Semua Relasi"
            itemKey={(s) => s.id}
            itemLabel={(s) => s.nama}
          />
          <ChoiceSelect label="Rekonsiliasi" items={REKON} value={filters.isRekonsiliasiFilter} onSelect={(isRekonsiliasiFilter) => onChange({ isRekonsiliasiFilter })} />
          <ChoiceSelect label="Pembayaran Mill" items={PAID} value={filters.paidByMillFilter} onSelect={(paidByMillFilter) => onChange({ paidByMillFilter })} />
          <ChoiceSelect label="Pembayaran Relasi" items={PAID} value={filters.paidToSupplierFilter} onSelect={(paidToSupplierFilter) => onChange({ paidToSupplierFilter })} />
          <ChoiceSelect label="Status Foto" items={FOTO} value={filters.hasFotoFilter} onSelect={(hasFotoFilter) => onChange({ hasFotoFilter })} />
          <TextFilter id="reflas-supir" label="Supir" placeholder="Cari nama supir..." value={filters.supirFilter} onChange={(supirFilter) => onChange({ supirFilter })} />
          <div className="grid gap-1.5">
            <Label>Tanggal Dari</Label>
            <DatePicker value={fromCalendarDay(filters.tanggalFrom)} onChange={(d) => onChange({ tanggalFrom: d ? toCalendarDay(d) : "" })} />
          </div>
          <div className="grid gap-1.5">
            <Label>Tanggal Sampai</Label>
            <DatePicker value={fromCalendarDay(filters.tanggalTo)} onChange={(d) => onChange({ tanggalTo: d ? toCalendarDay(d) : "" })} />
          </div>
        </div>
        <div className="flex flex-wrap items-center justify-between gap-2">
          <div className="flex flex-wrap items-center gap-2 text-sm">
            <span className="text-muted-foreground">Cepat:</span>
            <Button size="sm" variant="outline" onClick={() => range(now, now)}>
              Hari Ini
            </Button>
            <Button size="sm" variant="outline" onClick={() => range(subDays(now, 6), now)}>
              7 Hari Terakhir
            </Button>
            <Button size="sm" variant="outline" onClick={() => range(startOfMonth(now), endOfMonth(now))}>
              Bulan Ini
            </Button>
          </div>
          {actions}
        </div>
      </CardContent>
    </Card>
  );
}
