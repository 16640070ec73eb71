// The one label table of the status badges: each kind of record names its statuses, their text
// and their look. "Lunas" looks the same wherever it is shown.

export interface StatusLook {
  label: string;
  className: string;
}

const PAID = "border-transparent bg-emerald-600 text-white";
const look = (label: string, className: string): StatusLook => ({ label, className });

interface StatusKind {
  statuses: Readonly<Record<string, StatusLook>>;
  /** How a status the table does not name is shown. */
  other: (status: string | null | undefined) => StatusLook;
}

export const STATUS_KINDS = {
  nota: {
    statuses: {
      draft: look("Menunggu Approval", "border-transparent bg-gray-500 text-white"),
      validasi_1: look("Validasi 1", "border-transparent bg-blue-500 text-white"),
      validasi_2: look("Validasi 2", "border-transparent bg-blue-500 text-white"),
      siap_bayar: look("Siap Bayar", "border-transparent bg-yellow-500 text-white"),
      sebagian: look("Sebagian Terverifikasi", "border-transparent bg-orange-500 text-white"),
      lunas: look("Lunas", PAID),
      ditolak: look("Ditolak", "border-transparent bg-red-600 text-white"),
    },
    other: (status) => look(status || "-", "border-transparent bg-muted text-foreground"),
  },
  kredit: {
    statuses: {
      aktif: look("Aktif", "border-transparent bg-yellow-100 text-yellow-800"),
      lunas: look("Lunas", PAID),
    },
    other: (status) => look(status ?? "-", ""),
  },
  /** Debts and receivables: anything not paid off is still open. */
  ledger: {
    statuses: { lunas: look("Lunas", PAID) },
    other: () => look("Aktif", "border-transparent bg-secondary text-secondary-foreground"),
  },
  /** Deliveries: waiting for a nota, on one, paid. */
  reflas: {
    statuses: {
      belum_dinota: look("Belum Nota", "border-transparent bg-secondary text-secondary-foreground"),
      dalam_nota: look("Dalam Nota", "border-transparent bg-blue-500 text-white"),
      lunas: look("Lunas", PAID),
    },
    other: (status) => look(status || "-", ""),
  },
  /** A berita acara's reconciliation as a delivery shows it. */
  rekonsiliasi: {
    statuses: {
      selesai: look("Selesai", PAID),
      ada_selisih: look("Ada Selisih", "border-transparent bg-yellow-400 text-yellow-950"),
    },
    other: (status) => look(status ? "Belum" : "-", ""),
  },
  /** Invoices to mills. */
  invoice: {
    statuses: {
      draft: look("Draft", "border-transparent bg-secondary text-secondary-foreground"),
      sent: look("Terkirim", "border-transparent bg-blue-500 text-white"),
      paid: look("Lunas", PAID),
    },
    other: (status) => look(status ? "Draft" : "-", "border-transparent bg-secondary text-secondary-foreground"),
  },
  /** Master records: in use or switched off. */
  record: {
    statuses: {
      aktif: look("Aktif", "border-transparent bg-emerald-600 text-white"),
      tidak_aktif: look("Tidak Aktif", "text-muted-foreground"),
    },
    other: () => look("Aktif", "border-transparent bg-emerald-600 text-white"),
  },
} as const satisfies Record<string, StatusKind>;

export type StatusKindName = keyof typeof STATUS_KINDS;

export function statusLook(kind: StatusKindName, status: string | null | undefined): StatusLook {
  const k: StatusKind = STATUS_KINDS[kind];
  return (status != null && Object.hasOwn(k.statuses, status) ? k.statuses[status] : undefined) ?? k.other(status);
}

/** The texts of one kind's statuses, by status. */
export function statusLabels<K extends StatusKindName>(kind: K): { readonly [S in keyof (typeof STATUS_KINDS)[K]["statuses"]]: string } {
  const out: Record<string, string> = {};
  for (const [s, l] of Object.entries(STATUS_KINDS[kind].statuses)) out[s] = l.label;
  return out as { readonly [S in keyof (typeof STATUS_KINDS)[K]["statuses"]]: string };
}
