import { SearchIcon } from "lucide-react";
import { Card, CardContent } from "@/components/ui/card";
import { DatePicker } from "@/components/ui/date-picker";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import type { NotaFilters } from "@/stores/saved-filters";
import type { Supplier } from "@/entities/supplier/types";
import type { NotaStatus } from "../../api/types";
import { NotaStatusLabels } from "../../lib/labels";

const STATUSES = Object.entries(NotaStatusLabels) as [NotaStatus, string][];
const PRINTED: [string, string][] = [
  ["true", "Sudah print"],
  ["false", "Belum print"],
];

export function NotaListFilters({
  filters,
  suppliers,
  onChange,
}: {
  filters: NotaFilters;
  suppliers: Pick<Supplier, "id" | "nama">[];
  onChange: (f: Partial<NotaFilters>) => void;
}) {
  return (
    <Card data-testid="nota-filters">
      <CardContent className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3 xl:grid-cols-6">
        <div className="flex flex-col gap-2">
          <Label htmlFor="nota-search">Search</Label>
          <div className="relative">
            <SearchIcon className="absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
            <Input
              id="nota-search"
              className="pl-8"
              placeholder="Cari no nota..."
              maxLength={100}
              value={filters.search}
              onChange={(e) => onChange({ search: e.target.value })}
            />
          </div>
        </div>
        <SearchableSelect
          label="Status"
          items={STATUSES}
          value={filters.statusFilter}
          onSelect={(v) => onChange({ statusFilter: v })}
          placeholder="Pilih Status"
          searchPlaceholder="Cari status..."
          allLabel="Semua Status"
          itemKey={([v]) => v}
          itemLabel={([, l]) => l}
        />
        <SearchableSelect
          label="Relasi"
          items={suppliers}
          value={filters.supplierFilter}
          onSelect={(v) => onChange({ supplierFilter: v })}
          placeholder="Pilih Relasi"
          searchPlaceholder="Cari relasi..."
          allLabel="Semua Relasi"
          itemKey={(s) => s.id}
          itemLabel={(s) => s.nama}
        />
        <SearchableSelect
          label="Status Print"
          items={PRINTED}
          value={filters.printedFilter === undefined ? undefined : String(filters.printedFilter)}
          onSelect={(v) => onChange({ printedFilter: v === undefined ? undefined : v === "true" })}
          placeholder="Semua"
          searchPlaceholder="Cari..."
          allLabel="Semua"
          itemKey={([v]) => v}
          itemLabel={([, l]) => l}
        />
        <div className="flex flex-col gap-2">
          <Label>Tanggal Dari</Label>
          <DatePicker value={filters.tanggalFrom} onChange={(d) => onChange({ tanggalFrom: d })} />
        </div>
        <div className="flex flex-col gap-2">
          <Label>Tanggal Sampai</Label>
          <DatePicker value={filters.tanggalTo} onChange={(d) => onChange({ tanggalTo: d })} />
        </div>
      </CardContent>
    </Card>
  );
}
