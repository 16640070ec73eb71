// Printing the nota through the window's print dialog: a copy of the page goes into a container
// of its own, and a print-only style sheet shows nothing but that container, sized to the page.

export const NOTA_PRINT_ROOT_ID = "nota-print-root";
export const NOTA_PRINT_STYLE_ID = "nota-print-page-styles";
const CSS_PX_PER_INCH = 96;
const MIN_PAGE_HEIGHT_IN = 11;

/** The print-only rules for a page of that height in inches. */
export function notaPrintCss(pageHeightIn: number): string {
  const root = `#${NOTA_PRINT_ROOT_ID}`;
  // The container stays in the normal flow of the printed document (top left, not fixed): an
  // element fixed to the viewport is not split across printed pages, so neither the page breaks
  // every ten rows nor the repeated table head would take effect.
  return `@media print {
  @page { margin: 4mm; margin-top: 0mm; size: 8.5in ${pageHeightIn}in; }
  html, body { margin: 0 !important; padding: 0 !important; height: auto !important; overflow: visible !important; background: #fff !important; }
  body > *:not(${root}) { display: none !important; }
  ${root} { display: block !important; position: absolute !important; left: 0 !important; top: 0 !important; width: 100% !important; margin: 0 !important; padding: 0 !important; background: #fff !important; color: #000 !important; -webkit-print-color-adjust: exact; print-color-adjust: exact; z-index: 2147483647; }
  ${root} .nota-excel-preview-content { width: 100% !important; min-height: 0 !important; box-sizing: border-box; }
  ${root}, ${root} * { color: #000 !important; }
  ${root} table { border-collapse: collapse !important; }
  ${root} .nota-cell-border { border: 0.75pt solid #000 !important; }
  ${root} .nota-reflas-table thead { display: table-header-group; }
  ${root} .nota-item-row { break-inside: avoid; page-break-inside: avoid; }
  ${root} .page-break-before { break-before: page; page-break-before: always; }
}`;
}

/** Removes what an unfinished print left behind. */
export function removeNotaPrintArtifacts(): void {
  document.getElementById(NOTA_PRINT_ROOT_ID)?.remove();
  document.getElementById(NOTA_PRINT_STYLE_ID)?.remove();
}

/**
 * Prints a copy of the page; answers a function that undoes it early (the preview went away
 * before the print dialog was done). The copy and its style go again after printing.
 */
export function printNotaPage(page: HTMLElement): () => void {
  removeNotaPrintArtifacts();
  const root = document.createElement("div");
  root.id = NOTA_PRINT_ROOT_ID;
  root.setAttribute("aria-hidden", "true");
  Object.assign(root.style, { position: "absolute", left: "-9999px", top: "0", width: "8.5in" });
  const copy = page.cloneNode(true) as HTMLElement;
  root.appendChild(copy);
  document.body.appendChild(root);

  const heightIn = Math.max(MIN_PAGE_HEIGHT_IN, copy.getBoundingClientRect().height / CSS_PX_PER_INCH);
  const style = document.createElement("style");
  style.id = NOTA_PRINT_STYLE_ID;
  style.textContent = notaPrintCss(heightIn);
  document.head.appendChild(style);

  let frame = 0;
  const done = () => {
    cancelAnimationFrame(frame);
    window.removeEventListener("afterprint", done);
    root.remove();
    style.remove();
  };
  window.addEventListener("afterprint", done, { once: true });
  frame = requestAnimationFrame(() => window.print());
  return done;
}
