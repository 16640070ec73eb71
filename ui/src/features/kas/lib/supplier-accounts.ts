// The bank accounts a transfer out may go to when its relation is a supplier.

export interface RelasiAccount {
  id: string;
  namaBank: string;
  noRekening: string;
  atasNama: string;
  isActive?: boolean | number | null;
  isPrimary?: boolean | number | null;
}

export interface RelasiSupplier {
  id: string;
  nama: string;
  bankAccounts?: RelasiAccount[] | null;
  _embed?: { bankAccounts?: RelasiAccount[] | null } | null;
}

const truthy = (v: unknown) => v === true || v === 1;

/** The accounts without repeats of one bank, number and holder; the first one of each is kept. */
export function dedupeAccounts(accounts: readonly RelasiAccount[]): RelasiAccount[] {
  const seen = new Set<string>();
  const out: RelasiAccount[] = [];
  for (const a of accounts) {
    const key = JSON.stringify([a.namaBank, a.noRekening, a.atasNama]);
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(a);
  }
  return out;
}

/**
 * The supplier as the form shows it: its own accounts unchanged, else its embedded ones without
 * repeats (those then become the record's list); `accounts` is the deduplicated list.
 */
export function supplierWithAccounts(s: RelasiSupplier): { supplier: RelasiSupplier; accounts: RelasiAccount[] } {
  const own = Array.isArray(s.bankAccounts) && s.bankAccounts.length > 0 ? s.bankAccounts : null;
  if (own) return { supplier: s, accounts: dedupeAccounts(own) };
  const embedded = Array.isArray(s._embed?.bankAccounts) ? s._embed.bankAccounts : [];
  const accounts = dedupeAccounts(embedded);
  return { supplier: accounts.length > 0 ? { ...s, bankAccounts: accounts } : s, accounts };
}

export const activeAccounts = (accounts: readonly RelasiAccount[]) => accounts.filter((a) => truthy(a.isActive));

/** The one active account, chosen at once; none when there are none or several. */
export function soleActiveAccount(accounts: readonly RelasiAccount[]): RelasiAccount | undefined {
  const active = activeAccounts(accounts);
  return active.length === 1 ? active[0] : undefined;
}

/** The text of the "Nama Rekening" field for a chosen account. */
export const namaRekeningOf = (a: RelasiAccount) => [a.atasNama, a.namaBank, a.noRekening].join(" - ");

export const accountLine = (a: RelasiAccount) => `${a.namaBank} - ${a.noRekening} (${a.atasNama})${truthy(a.isPrimary) ? " - Primary" : ""}`;
