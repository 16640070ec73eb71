import { formatInteger } from "@/lib/format";

// Typing rules of form fields: applied as the user types, so a refused character never shows.

export const digitsOnly = (text: string): string => text.replace(/\D+/g, "");

export const upperCase = (text: string): string => text.toUpperCase();

const EDIT_KEYS = new Set(["Backspace", "Delete", "Tab", "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End", "Enter", "Escape"]);

/** Whether a key press may reach a whole-number field (shortcuts with Ctrl or Meta pass). */
export function isWholeNumberKey(e: { key: string; ctrlKey?: boolean; metaKey?: boolean }): boolean {
  if (e.ctrlKey || e.metaKey) return true;
  return /^\d$/.test(e.key) || EDIT_KEYS.has(e.key);
}

/** Whether an edit leaves a whole-number field acceptable: empty or digits only. */
export const isWholeNumberText = (text: string): boolean => /^\d*$/.test(text);

/** The field's value: the text read as a whole number, none when empty. */
export function wholeNumberOf(text: string): number | undefined {
  return text === "" || !isWholeNumberText(text) ? undefined : Number(text);
}

// Fifteen digits stay below 2^53: every typed amount is an exact whole number.
const MAX_AMOUNT_DIGITS = 15;

/** A typed whole amount (rupiah): only its digits count, at most fifteen of them; none is 0. */
export function typedWholeAmount(text: string): number {
  const digits = digitsOnly(text).slice(0, MAX_AMOUNT_DIGITS);
  return digits === "" ? 0 : Number(digits);
}

/** A whole amount as its field shows it: grouped the Indonesian way, empty for 0. */
export function shownWholeAmount(amount: number): string {
  return amount > 0 && Number.isFinite(amount) ? formatInteger(amount) : "";
}
