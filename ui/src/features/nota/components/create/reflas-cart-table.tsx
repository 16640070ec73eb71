import { useNavigate } from "@tanstack/react-router";
import { PencilIcon, PlusIcon, Trash2Icon } from "lucide-react";
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { Card, CardAction, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { toCalendarDay, formatCalendarDay } from "@/lib/calendar-day";
import { formatCurrency, formatDecimal4 } from "@/lib/format";
import { toast } from "@/lib/toast";
import type { Mill } from "@/entities/mill/types";
import type { CartRow } from "../../lib/create-nota-form";
import { priceCell, weightCell } from "./cells";

export interface ReflasCartTableProps {
  rows: CartRow[];
  /** Each row's value as the nota will book it, incentive included. */
  values: readonly (number | undefined)[];
  mills: Pick<Mill, "id" | "kode" | "nama">[];
  supplierChosen: boolean;
  onPickExisting: () => void;
  onRemove: (index: number) => void;
  onInsentifChange: (index: number, insentifHarga: number) => void;
}

/** The card "Daftar Reflas": the deliveries of the nota being made. */
export function ReflasCartTable({ rows, values, mills, supplierChosen, onPickExisting, onRemove, onInsentifChange }: ReflasCartTableProps) {
  const navigate = useNavigate();
  const [editing, setEditing] = useState<number | null>(null);
  const millKode = (id: string) => mills.find((m) => m.id === id)?.kode || "-";

  return (
    <Card data-testid="reflas-cart">
      <CardHeader>
        <CardTitle>Daftar Reflas</CardTitle>
        <CardAction className="flex gap-2">
          <Button
            type="button"
            variant="outline"
            disabled={!supplierChosen}
            onClick={() => (supplierChosen ? onPickExisting() : toast.error("Pilih Relasi terlebih dahulu"))}
          >
            Pilih Existing
          </Button>
          <Button type="button" onClick={() => void navigate({ to: "/reflas/bulk-create" as never })}>
            <PlusIcon /> Buat Reflas Baru
          </Button>
        </CardAction>
      </CardHeader>
      <CardContent className="grid gap-3">
        {!supplierChosen && <p className="text-sm text-muted-foreground">💡 Pilih Relasi terlebih dahulu untuk menambahkan reflas</p>}
        {rows.length === 0 ? (
          <p className="py-6 text-center text-sm text-muted-foreground">Belum ada reflas. Klik &quot;Tambah Reflas Baru&quot; untuk menambahkan.</p>
        ) : (
          <div className="overflow-x-auto">
            <Table className="[&_th]:whitespace-normal [&_th]:leading-tight">
              <TableHeader>
                <TableRow>
                  <TableHead>No Reflas</TableHead>
                  <TableHead>Tanggal</TableHead>
                  <TableHead>Mill</TableHead>
                  <TableHead className="text-right">Berat Bruto (kg)</TableHead>
                  <TableHead className="text-right">Netto (kg)</TableHead>
                  <TableHead className="text-right">Harga TBS</TableHead>
                  <TableHead className="text-right">Harga Mentah</TableHead>
                  <TableHead className="text-right">Harga Brondolan</TableHead>
                  <TableHead>Insentif</TableHead>
                  <TableHead className="text-right">Nilai Reflas</TableHead>
                  <TableHead className="text-center">Aksi</TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {rows.map((row, i) => (
                  <TableRow key={row.noReflas} data-testid="cart-row">
                    <TableCell className="font-medium">{row.noReflas}</TableCell>
                    <TableCell>{row.tanggalReflas ? formatCalendarDay(toCalendarDay(row.tanggalReflas)) : "-"}</TableCell>
                    <TableCell>{millKode(row.millId)}</TableCell>
                    <TableCell className="text-right">{weightCell(row.bruto ?? row.beratNetto)}</TableCell>
                    <TableCell className="text-right">{weightCell(row.netto)}</TableCell>
                    <TableCell className="text-right">{priceCell(row.hargaTbs)}</TableCell>
                    <TableCell className="text-right">{priceCell(row.hargaBeratMentah)}</TableCell>
                    <TableCell className="text-right">{priceCell(row.hargaBrondolan)}</TableCell>
                    <TableCell>
                      {editing === i ? (
                        <InsentifField
                          initial={row.insentifHarga ?? 0}
                          onDone={(value) => {
                            setEditing(null);
                            if (value === undefined) return;
                            onInsentifChange(i, value);
                            toast.success("Insentif harga berhasil diupdate");
                          }}
                        />
                      ) : (
                        <span className="flex items-center gap-1 whitespace-nowrap">
                          {row.insentifHarga ? `Rp ${formatDecimal4(row.insentifHarga)} / kg` : "-"}
                          <Button type="button" variant="ghost" size="icon-sm" aria-label="Edit insentif" onClick={() => setEditing(i)}>
                            <PencilIcon />
                          </Button>
                        </span>
                      )}
                    </TableCell>
                    <TableCell className="text-right" data-testid="cart-row-nilai">
                      {(() => {
                        const nilai = values[i] ?? row.nilaiReflas;
                        return nilai && nilai > 0 ? formatCurrency(nilai) : "-";
                      })()}
                    </TableCell>
                    <TableCell className="text-center">
                      <Button type="button" variant="ghost" size="icon-sm" aria-label="Hapus reflas" onClick={() => onRemove(i)}>
                        <Trash2Icon className="text-destructive" />
                      </Button>
                    </TableCell>
                  </TableRow>
                ))}
              </TableBody>
            </Table>
          </div>
        )}
      </CardContent>
    </Card>
  );
}

/** The incentive being edited: Enter or leaving stores it, Escape leaves it as it was. */
function InsentifField({ initial, onDone }: { initial: number; onDone: (value: number | undefined) => void }) {
  const [text, setText] = useState(String(initial || 0));
  const [closed, setClosed] = useState(false);
  const finish = (value: number | undefined) => {
    if (closed) return;
    setClosed(true);
    onDone(value);
  };
  const store = () => {
    const n = parseFloat(text);
    finish(Number.isFinite(n) ? n : 0);
  };
  return (
    <span className="flex items-center gap-1 whitespace-nowrap">
      <Input
        type="number"
        step={0.01}
        autoFocus
        aria-label="Insentif harga"
        className="h-8 w-24"
        value={text}
        onChange={(e) => setText(e.target.value)}
        onBlur={store}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            store();
          } else if (e.key === "Escape") {
            e.preventDefault();
            finish(undefined);
          }
        }}
      />
      / kg
    </span>
  );
}
