// Whether bruto and netto are printed bold. The choice outlives the dialog; storage that cannot
// be read or written counts as "not bold" and is otherwise ignored.
export const NOTA_PRINT_BOLD_KEY = "nota-print-bold-angka";

export function readBoldAngka(): boolean {
  try {
    return localStorage.getItem(NOTA_PRINT_BOLD_KEY) === "1";
  } catch {
    return false;
  }
}

export function writeBoldAngka(bold: boolean): void {
  try {
    localStorage.setItem(NOTA_PRINT_BOLD_KEY, bold ? "1" : "0");
  } catch {
    // storage unavailable: the choice lasts for this dialog only
  }
}
