// The percent fields of the mill tax rate form: what a keystroke may leave in the field, and the
// checks on "Simpan".

/** Empty, or digits with at most one separator (a comma reads as a point): no sign, no second one. */
export function acceptsPercentText(text: string): boolean {
  if (text === "") return true;
  return /^\d*\.?\d*$/.test(text.replace(",", "."));
}

/** The field's number; an empty text or a lone separator gives none. */
export function percentOfText(text: string): number | null {
  const t = text.replace(/,/g, ".");
  if (t === "" || t === ".") return null;
  const n = Number(t);
  return Number.isFinite(n) ? n : null;
}

export interface RateFormErrors {
  millId?: string;
  ppnPercent?: string;
  pphPercent?: string;
}

function percentError(label: string, v: number | null): string | undefined {
  if (v === null) return `${label} harus diisi angka`;
  if (v < 0) return `${label} tidak boleh negatif`;
  if (v > 100) return `${label} maksimal 100%`;
  return undefined;
}

export function checkRateForm(v: { millId: string; ppnText: string; pphText: string }): RateFormErrors {
  const out: RateFormErrors = {};
  if (v.millId === "") out.millId = "Mill harus dipilih";
  const ppn = percentError("PPN", percentOfText(v.ppnText));
  const pph = percentError("PPH", percentOfText(v.pphText));
  if (ppn) out.ppnPercent = ppn;
  if (pph) out.pphPercent = pph;
  return out;
}
