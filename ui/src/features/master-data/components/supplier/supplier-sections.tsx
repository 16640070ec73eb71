import { useQuery } from "@tanstack/react-query";
import { PlusIcon, StarIcon, Trash2Icon } from "lucide-react";
import { Field } from "@/components/form/field";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { RadioGroup, RadioGroupItem } from "@/components/ui/small";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { digitsOnly, upperCase } from "@/lib/input-rules";
import { cn } from "@/lib/utils";
import { millQueries } from "@/entities/mill/api";
import { allMillsTaken, millsOpenFor, pickMill, typeTaken, type AccountDraft, type InsentifDraft, type SupplierDraft } from "../../lib/supplier-form";
import { RuleInput } from "../fields";

// The two lists of the supplier dialog; the dialog's form holds the draft, these change it.

interface SectionProps {
  draft: SupplierDraft;
  set: (patch: Partial<SupplierDraft>) => void;
  /** The message the last save found at a field path ("bankAccounts.0.namaBank"). */
  errorAt: (path: string) => string | undefined;
}

/** The supplier's bank accounts; exactly one of them is the main one. */
export function BankAccountsSection({ draft: d, set, errorAt }: SectionProps) {
  const setAccount = (i: number, patch: Partial<AccountDraft>) => set({ bankAccounts: d.bankAccounts.map((a, j) => (j === i ? { ...a, ...patch } : a)) });
  const makePrimary = (i: number) => set({ bankAccounts: d.bankAccounts.map((a, j) => ({ ...a, isPrimary: j === i })) });
  return (
    <section className="grid gap-3 rounded-md border p-3">
      <div className="flex items-center justify-between">
        <h3 className="font-semibold">Rekening Bank</h3>
        <Button
          type="button"
          variant="outline"
          size="sm"
          onClick={() =>
            set({
              bankAccounts: [...d.bankAccounts, { namaBank: "", noRekening: "", atasNama: "", isPrimary: d.bankAccounts.length === 0, isActive: true }],
            })
          }
        >
          <PlusIcon /> Tambah Rekening
        </Button>
      </div>
      {d.bankAccounts.length === 0 && (
        <p className="text-sm text-muted-foreground">Belum ada rekening bank. Klik &quot;Tambah Rekening&quot; untuk menambahkan.</p>
      )}
      {d.bankAccounts.map((a, i) => (
        <div key={i} className="grid gap-2 rounded-md border bg-muted/30 p-3" data-testid="bank-account-row">
          <div className="flex items-center justify-between">
            <label className="flex items-center gap-2 text-sm">
              <Checkbox checked={a.isPrimary} onCheckedChange={() => makePrimary(i)} />
              <StarIcon className={cn("size-4", a.isPrimary ? "fill-yellow-400 text-yellow-500" : "text-muted-foreground")} />
              Rekening Utama
            </label>
            {d.bankAccounts.length > 1 && (
              <Button
                type="button"
                variant="ghost"
                size="icon"
                aria-label="Hapus rekening"
                onClick={() => set({ bankAccounts: d.bankAccounts.filter((_, j) => j !== i) })}
              >
                <Trash2Icon />
              </Button>
            )}
          </div>
          <div className="grid gap-2 sm:grid-cols-3">
            <Field label="Nama Bank *" htmlFor={`bank-${i}-nama`} error={errorAt(`bankAccounts.${i}.namaBank`)}>
              <RuleInput id={`bank-${i}-nama`} placeholder="BRI" value={a.namaBank} rule={upperCase} onValue={(v) => setAccount(i, { namaBank: v })} />
            </Field>
            <Field label="No Rekening *" htmlFor={`bank-${i}-norek`} error={errorAt(`bankAccounts.${i}.noRekening`)}>
              <RuleInput
                id={`bank-${i}-norek`}
                inputMode="numeric"
                placeholder="1234567890"
                value={a.noRekening}
                rule={digitsOnly}
                onValue={(v) => setAccount(i, { noRekening: v })}
              />
            </Field>
            <Field label="Atas Nama *" htmlFor={`bank-${i}-atas`} error={errorAt(`bankAccounts.${i}.atasNama`)}>
              <RuleInput id={`bank-${i}-atas`} value={a.atasNama} rule={upperCase} onValue={(v) => setAccount(i, { atasNama: v })} />
            </Field>
          </div>
        </div>
      ))}
    </section>
  );
}

/** The supplier's default incentive per mill and kind (TBS, brondolan), each pair once. */
export function InsentifSection({ draft: d, set, errorAt }: SectionProps) {
  const mills = useQuery({ ...millQueries.rows({ isActive: true, limit: 100 }), staleTime: 0 });
  const millList = mills.data ?? [];
  const setInsentif = (i: number, row: InsentifDraft) => set({ supplierDefaultInsentif: d.supplierDefaultInsentif.map((r, j) => (j === i ? row : r)) });
  const noneLeft = millList.length > 0 ? allMillsTaken(millList, d.supplierDefaultInsentif) : false;
  return (
    <section className="grid gap-3 rounded-md border p-3">
      <div className="flex items-center justify-between">
        <h3 className="font-semibold">Default Insentif</h3>
        <Tooltip>
          <TooltipTrigger asChild>
            <span tabIndex={noneLeft ? 0 : -1}>
              <Button
                type="button"
                variant="outline"
                size="sm"
                disabled={noneLeft}
                onClick={() =>
                  set({ supplierDefaultInsentif: [...d.supplierDefaultInsentif, { millId: "", insentifTipe: "tbs", defaultInsentifHarga: "0" }] })
                }
              >
                <PlusIcon /> Tambah Default Insentif
              </Button>
            </span>
          </TooltipTrigger>
          {noneLeft && <TooltipContent>Semua mill sudah memiliki default insentif TBS dan Brondolan</TooltipContent>}
        </Tooltip>
      </div>
      {d.supplierDefaultInsentif.length === 0 && (
        <p className="text-sm text-muted-foreground">Belum ada default insentif. Klik &quot;Tambah Default Insentif&quot; untuk menambahkan.</p>
      )}
      {d.supplierDefaultInsentif.map((r, i) => {
        const open = millsOpenFor(millList, d.supplierDefaultInsentif, i);
        // A mill the list no longer holds still shows under its own code and name.
        const items = r.millId && !open.some((m) => m.id === r.millId) ? [...open, { id: r.millId, kode: r.millKode ?? "", nama: r.millNama ?? "" }] : open;
        return (
          <div key={i} className="grid gap-3 rounded-md border bg-muted/30 p-3" data-testid="insentif-row">
            <div className="flex items-start gap-2">
              <div className="min-w-0 flex-1">
                <Field label="Mill *" error={errorAt(`supplierDefaultInsentif.${i}.millId`)}>
                  <SearchableSelect
                    items={items}
                    value={r.millId}
                    onSelect={(id) => {
                      const m = items.find((x) => x.id === id);
                      if (m) setInsentif(i, pickMill(d.supplierDefaultInsentif, i, m));
                    }}
                    placeholder="Pilih mill..."
                    searchPlaceholder="Cari mill..."
                    emptyMessage="Tidak ada mill ditemukan."
                    itemKey={(m) => m.id}
                    itemLabel={(m) => `${m.kode} - ${m.nama}`}
                  />
                </Field>
              </div>
              <Button
                type="button"
                variant="ghost"
                size="icon"
                className="mt-6 shrink-0"
                aria-label="Hapus default insentif"
                onClick={() => set({ supplierDefaultInsentif: d.supplierDefaultInsentif.filter((_, j) => j !== i) })}
              >
                <Trash2Icon />
              </Button>
            </div>
            <div className="grid gap-3 sm:grid-cols-[auto_minmax(0,16rem)] sm:items-start">
              <div className="grid gap-1.5">
                <Label>Insentif Tipe *</Label>
                <RadioGroup
                  className="flex h-9 items-center gap-3"
                  value={r.insentifTipe}
                  onValueChange={(v) => setInsentif(i, { ...r, insentifTipe: v === "brondolan" ? "brondolan" : "tbs" })}
                >
                  {(["tbs", "brondolan"] as const).map((t) => (
                    <label key={t} className="flex items-center gap-1 text-sm">
                      <RadioGroupItem value={t} disabled={typeTaken(d.supplierDefaultInsentif, i, t)} />
                      {t === "tbs" ? "TBS" : "Brondolan"}
                    </label>
                  ))}
                </RadioGroup>
              </div>
              <Field label="Default Insentif Harga (Rp/kg) *" htmlFor={`insentif-${i}-harga`} error={errorAt(`supplierDefaultInsentif.${i}.defaultInsentifHarga`)}>
                <RuleInput
                  id={`insentif-${i}-harga`}
                  inputMode="numeric"
                  placeholder="0"
                  value={r.defaultInsentifHarga}
                  rule={digitsOnly}
                  onValue={(v) => setInsentif(i, { ...r, defaultInsentifHarga: v })}
                />
              </Field>
            </div>
          </div>
        );
      })}
    </section>
  );
}
