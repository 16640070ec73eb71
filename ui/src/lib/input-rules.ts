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
