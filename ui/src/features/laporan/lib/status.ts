type BadgeVariant = "default" | "secondary" | "destructive" | "outline";

// The statuses of deliveries and notas as the purchase report shows them.

export const REPORT_STATUSES: readonly { value: string; label: string; variant: BadgeVariant }[] = [
  { value: "belum_dinota", label: "Belum Nota", variant: "secondary" },
  { value: "dalam_nota", label: "Dalam Nota", variant: "default" },
  { value: "lunas", label: "Lunas", variant: "default" },
  { value: "draft", label: "Draft", variant: "secondary" },
  { value: "validasi_1", label: "Validasi 1", variant: "outline" },
  { value: "validasi_2", label: "Validasi 2", variant: "outline" },
  { value: "siap_bayar", label: "Siap Bayar", variant: "default" },
  { value: "sebagian", label: "Sebagian", variant: "outline" },
  { value: "ditolak", label: "Ditolak", variant: "destructive" },
];

/** The label and look of a status; one the table does not name shows itself, outlined. */
export function reportStatus(value: string | null | undefined): { label: string; variant: BadgeVariant } {
  const known = REPORT_STATUSES.find((s) => s.value === value);
  return known ?? { label: value ?? "-", variant: "outline" };
}
