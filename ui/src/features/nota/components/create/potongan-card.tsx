import { PencilIcon, PlusIcon, Trash2Icon } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Card, CardAction, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { formatCurrency } from "@/lib/format";
import type { PotonganValues } from "../../lib/create-nota-form";

export interface PotonganCardProps {
  potongan: PotonganValues[];
  supplierChosen: boolean;
  totalKreditAktif?: number | null;
  onAdd: () => void;
  onEdit: (index: number) => void;
  onRemove: (index: number) => void;
}

export function PotonganCard({ potongan, supplierChosen, totalKreditAktif, onAdd, onEdit, onRemove }: PotonganCardProps) {
  return (
    <Card data-testid="potongan-card">
      <CardHeader>
        <CardTitle>Potongan</CardTitle>
        <CardDescription>Potongan akan mengurangi total nilai reflas. Tambahkan item untuk mencatat potongan dari total nota.</CardDescription>
        <CardAction>
          <Button type="button" variant="outline" size="sm" disabled={!supplierChosen} onClick={onAdd}>
            <PlusIcon /> Tambah Potongan
          </Button>
        </CardAction>
      </CardHeader>
      <CardContent className="grid gap-3">
        {!!totalKreditAktif && (
          <div className="rounded-md border border-blue-200 bg-blue-50 px-3 py-2 text-sm text-blue-900">
            Total Kredit Aktif Supplier: {formatCurrency(totalKreditAktif)}
          </div>
        )}
        {potongan.length === 0 ? (
          <p className="py-4 text-center text-sm text-muted-foreground">Belum ada potongan. Klik &quot;Tambah Potongan&quot; untuk menambahkan.</p>
        ) : (
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Jenis Potongan</TableHead>
                <TableHead>Keterangan</TableHead>
                <TableHead className="text-right">Nominal</TableHead>
                <TableHead className="text-center">Aksi</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {potongan.map((p, i) => (
                <TableRow key={i} data-testid="potongan-row">
                  <TableCell>{p.jenisPotongan}</TableCell>
                  <TableCell>{p.keterangan || "-"}</TableCell>
                  <TableCell className="text-right">{formatCurrency(p.nominal)}</TableCell>
                  <TableCell className="text-center">
                    <PotonganActions onEdit={() => onEdit(i)} onRemove={() => onRemove(i)} />
                  </TableCell>
                </TableRow>
              ))}
            </TableBody>
          </Table>
        )}
      </CardContent>
    </Card>
  );
}

export function PotonganActions({ onEdit, onRemove }: { onEdit: () => void; onRemove: () => void }) {
  return (
    <span className="inline-flex gap-1">
      <Button type="button" variant="ghost" size="icon-sm" title="Edit potongan" aria-label="Edit potongan" onClick={onEdit}>
        <PencilIcon />
      </Button>
      <Button type="button" variant="ghost" size="icon-sm" title="Hapus potongan" aria-label="Hapus potongan" onClick={onRemove}>
        <Trash2Icon className="text-destructive" />
      </Button>
    </span>
  );
}
