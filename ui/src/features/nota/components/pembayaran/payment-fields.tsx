import { AlertTriangleIcon, PlusIcon, Trash2Icon } from "lucide-react";
import { AmountInput } from "@/components/form/amount-input";
import { Field } from "@/components/form/field";
import { Alert, AlertDescription, AlertTitle } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { DateTimeField } from "@/components/ui/date-field";
import { formatCurrency, terbilang } from "@/lib/format";
import type { AccountChoice } from "../../api/payment-accounts";
import type { PaymentForm } from "../../hooks/use-payment-form";
import { anggapLunasOffered, dateTimeInputValue, MAX_DEDUCTION_ROWS, type DeductionRow, type FieldErrors } from "../../lib/payment-rules";
import { Section } from "./payment-summary";

let rowSeq = 0;
const newRow = (): DeductionRow => ({ key: `potongan-${++rowSeq}`, jenisPotongan: "", nominal: 0, keterangan: "" });
const accountLabel = (a: AccountChoice) => `${a.namaBank} - ${a.noRekening} (${a.atasNama})`;

/** The new payment's date, amount, method, accounts and deductions. */
export function PaymentFields({
  form,
  supplierAccounts,
  companyAccounts,
  cashBalance,
}: {
  form: PaymentForm;
  supplierAccounts: AccountChoice[];
  companyAccounts: AccountChoice[];
  /** The balance of the nota category's cash; only shown, the server checks it. */
  cashBalance: number;
}) {
  const { values: v, errors, remaining, cuts, rest } = form;
  return (
    <Section title="Data Verifikasi" subtitle="Isi tanggal, nominal, metode bayar, dan (untuk transfer) rekening tujuan.">
      <Field label="Tanggal Bayar" required error={errors.tanggalBayar} htmlFor="tanggalBayar">
        <DateTimeField id="tanggalBayar" value={v.tanggal} onChange={(t) => form.setTanggal(t || dateTimeInputValue(new Date()))} />
      </Field>
      <Field label="Jumlah Bayar" required error={errors.jumlahBayar} htmlFor="jumlahBayar">
        <AmountInput
          id="jumlahBayar"
          prefixed
          value={v.amount}
          limit={remaining > 0 ? remaining : undefined}
          readOnly={v.rows.length > 0}
          onValue={(n) => form.applyAmount(n, cuts)}
        />
        {v.amount > 0 && <p className="text-xs text-muted-foreground">{`Terbilang: ${terbilang(v.amount)}`}</p>}
        <p className="text-xs text-muted-foreground" data-testid="amount-max">
          {`Maksimal: ${formatCurrency(remaining)}`}
          {cuts > 0 && ` — Setelah potongan (−${formatCurrency(cuts)}): ${formatCurrency(Math.max(0, remaining - cuts))}`}
        </p>
        {anggapLunasOffered(rest) && (
          <label className="flex items-center gap-2 rounded-md border border-amber-300 bg-amber-50 p-2 text-sm">
            <Checkbox checked={v.anggapLunas} onCheckedChange={(c) => form.setAnggapLunas(c === true)} aria-label="Anggap lunas" />
            <span>Anggap sebagai lunas (toleransi pembulatan maks. Rp10.000)</span>
            <span className="ml-auto text-xs text-muted-foreground">{`Sisa: ${formatCurrency(rest)}`}</span>
          </label>
        )}
      </Field>
      <Field label="Metode Bayar" required error={errors.metodeBayar}>
        <SearchableSelect
          items={[
            { id: "cash", label: "Cash" },
            { id: "transfer", label: "Transfer" },
          ]}
          value={v.metode}
          onSelect={form.chooseMetode}
          itemKey={(i) => i.id}
          itemLabel={(i) => i.label}
          placeholder="Pilih metode bayar"
          searchPlaceholder="Cari metode..."
        />
      </Field>
      {v.metode === "transfer" && (
        <TransferFields
          supplierAccounts={supplierAccounts}
          companyAccounts={companyAccounts}
          bankAccountId={v.bankAccountId}
          companyBankAccountId={v.companyBankAccountId}
          onBank={form.setBankAccountId}
          onCompany={form.setCompanyBankAccountId}
          errors={errors}
        />
      )}
      <Deductions rows={v.rows} onChange={form.changeRows} />
      {v.metode === "cash" && (
        <div className="space-y-1">
          <p className="text-xs text-muted-foreground">Saldo kas CV. ORVI VARLO akan dicek otomatis oleh sistem saat menyimpan pembayaran.</p>
          {v.amount > 0 && cashBalance < v.amount && (
            <p className="text-xs font-medium text-red-600" data-testid="cash-short">
              ⚠️ Saldo kas tidak cukup untuk pembayaran ini.
            </p>
          )}
        </div>
      )}
    </Section>
  );
}

function TransferFields(p: {
  supplierAccounts: AccountChoice[];
  companyAccounts: AccountChoice[];
  bankAccountId: string;
  companyBankAccountId: string;
  onBank: (id: string) => void;
  onCompany: (id: string) => void;
  errors: FieldErrors;
}) {
  const bank = p.supplierAccounts.find((a) => a.id === p.bankAccountId);
  const company = p.companyAccounts.find((a) => a.id === p.companyBankAccountId);
  const search = (a: AccountChoice) => `${a.namaBank} ${a.noRekening} ${a.atasNama}`;
  return (
    <>
      <Field label="Bank Account Supplier" required error={p.errors.bankAccountId}>
        {p.supplierAccounts.length === 0 ? (
          <Alert variant="destructive">
            <AlertTriangleIcon />
            <AlertTitle>Bank Account Tidak Tersedia</AlertTitle>
            <AlertDescription>
              Supplier ini belum memiliki bank account yang terdaftar. Silakan tambahkan bank account supplier terlebih dahulu di halaman
              Master Data Supplier.
            </AlertDescription>
          </Alert>
        ) : (
          <>
            <SearchableSelect
              items={p.supplierAccounts}
              value={p.bankAccountId}
              onSelect={(id) => p.onBank(id ?? "")}
              itemKey={(a) => a.id}
              itemLabel={accountLabel}
              itemSearchValue={search}
              placeholder="Pilih bank account supplier"
              searchPlaceholder="Cari bank account..."
            />
            <p className="text-xs text-muted-foreground">
              {bank ? `Bank account supplier: ${bank.namaBank} - ${bank.noRekening}` : "⚠️ Pilih bank account supplier untuk melanjutkan"}
            </p>
          </>
        )}
      </Field>
      <Field label="Rekening CV. ORVI VARLO" required error={p.errors.companyBankAccountId}>
        {p.companyAccounts.length === 0 ? (
          <Alert variant="destructive">
            <AlertTriangleIcon />
            <AlertTitle>Rekening CV. ORVI VARLO Tidak Tersedia</AlertTitle>
            <AlertDescription>
              Tidak ada rekening bank CV. ORVI VARLO yang aktif. Silakan tambahkan rekening bank di halaman Master Data Bank Account di
              halaman Master Data.
            </AlertDescription>
          </Alert>
        ) : (
          <>
            <SearchableSelect
              items={p.companyAccounts}
              value={p.companyBankAccountId}
              onSelect={(id) => p.onCompany(id ?? "")}
              itemKey={(a) => a.id}
              itemLabel={accountLabel}
              itemSearchValue={search}
              placeholder="Pilih rekening CV. ORVI VARLO"
              searchPlaceholder="Cari rekening..."
            />
            <p className="text-xs text-muted-foreground">
              {company ? `Rekening pengirim: ${company.namaBank} - ${company.noRekening}` : "⚠️ Pilih rekening CV. ORVI VARLO untuk melanjutkan"}
            </p>
            <p className="text-xs text-muted-foreground">Rekening CV. ORVI VARLO yang digunakan untuk transfer ke supplier.</p>
          </>
        )}
      </Field>
    </>
  );
}

function Deductions({ rows, onChange }: { rows: DeductionRow[]; onChange: (rows: DeductionRow[]) => void }) {
  const edit = (key: string, change: Partial<DeductionRow>) => onChange(rows.map((r) => (r.key === key ? { ...r, ...change } : r)));
  return (
    <div className="space-y-2 rounded-md border border-dashed p-3">
      <div className="flex items-start justify-between gap-2">
        <div>
          <div className="text-sm font-medium">Potongan (opsional)</div>
          <p className="text-xs text-muted-foreground">Tambahkan potongan yang dikurangkan pada pembayaran ini. Bisa lebih dari satu.</p>
        </div>
        <Button
          type="button"
          size="sm"
          variant="outline"
          disabled={rows.length >= MAX_DEDUCTION_ROWS}
          onClick={() => onChange([...rows, newRow()])}
        >
          <PlusIcon />
          Tambah Potongan
        </Button>
      </div>
      {rows.map((r) => (
        <div key={r.key} className="grid grid-cols-[2fr_1.5fr_2fr_auto] items-end gap-2" data-testid="deduction-row">
          <div className="space-y-1">
            <Label className="text-xs">Jenis</Label>
            <Input
              maxLength={100}
              placeholder="Contoh: Potongan notaris"
              value={r.jenisPotongan}
              onChange={(e) => edit(r.key, { jenisPotongan: e.target.value })}
            />
          </div>
          <div className="space-y-1">
            <Label className="text-xs">Nominal (Rp)</Label>
            <AmountInput value={r.nominal} onValue={(nominal) => edit(r.key, { nominal })} />
          </div>
          <div className="space-y-1">
            <Label className="text-xs">Keterangan (opsional)</Label>
            <Input maxLength={255} placeholder="Opsional" value={r.keterangan} onChange={(e) => edit(r.key, { keterangan: e.target.value })} />
          </div>
          <Button type="button" size="icon" variant="ghost" title="Hapus potongan" onClick={() => onChange(rows.filter((x) => x.key !== r.key))}>
            <Trash2Icon />
          </Button>
        </div>
      ))}
    </div>
  );
}
