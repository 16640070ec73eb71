// The nota print preview in real Chromium against the stand-in: a nota of 23 delivery rows is
// printed to PDF under the preview's print style sheet (three pages of at most ten rows, the
// table head on each, the total in the text), printing marks the nota printed, and the saved
// spreadsheet is read back cell by cell.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import { control, goTo, invokeIn, launch, shot, shotsDir, signedIn as signedInWith } from "./harness.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const ui = path.join(here, "../../ui");
const uiRequire = createRequire(path.join(ui, "package.json"));
const ExcelJS = uiRequire("exceljs");

const SUPPLIER = "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b21";
const MILL = "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c11";

let browser;
let work;
before(async () => {
  browser = await launch();
  work = fs.mkdtempSync(path.join(os.tmpdir(), "nota-print-"));
});
after(async () => {
  await browser?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// The nota detail opens the preview with "Export / Print".
async function openPreview(page, notaId) {
  await goTo(page, `/nota/detail?notaId=${encodeURIComponent(notaId)}`);
  await page.click("button:has-text('Export / Print')");
  await page.waitForSelector("[data-testid='nota-print-sheet']");
}

const signedIn = () => signedInWith(browser);

async function createNota(page, count) {
  const day = (k) => `2026-11-${String((k % 28) + 1).padStart(2, "0")}`;
  const reflasBaru = Array.from({ length: count }, (_, k) => ({
    tanggalReflas: day(k),
    millId: MILL,
    noReflas: `RF-26-${201 + k}`,
    supir: `Supir ${k + 1}`,
    bruto: 1000 + k * 10,
    gradingPersen: 2,
    hargaTbs: 2500,
    insentifHarga: 0,
    existingFotoReflasPath: "/uploads/demo-reflas.jpg",
  }));
  const potongan = [{ jenisPotongan: "Potongan kualitas", nominal: 150000 }];
  const r = await invokeIn(page, "create_nota", { args: { tanggalNota: "2026-12-05", supplierId: SUPPLIER, reflasBaru, potongan } });
  assert.equal(r.ok, true, r.error);
  return r.value;
}

const idr = (n) => new Intl.NumberFormat("id-ID", { maximumFractionDigits: 0 }).format(Math.round(n));
const pdfText = (file, pageNo) => execFileSync("pdftotext", ["-layout", "-f", String(pageNo), "-l", String(pageNo), file, "-"], { encoding: "utf8" });
const cellText = (ws, ref) => {
  const v = ws.getCell(ref).value;
  if (v && typeof v === "object" && "richText" in v) return v.richText.map((t) => t.text).join("");
  return v == null ? "" : String(v);
};

test("a nota of 23 rows prints three pages of at most ten rows and saves as a spreadsheet that reads the same", async () => {
  const { context, page } = await signedIn();
  const nota = await createNota(page, 23);
  const total = nota.items.reduce((s, i) => s + i.jumlah, 0);

  await openPreview(page, nota.id);
  assert.match(await page.textContent("[role=dialog] h2"), new RegExp(`Preview Excel - ${nota.noNota}`));
  await shot(page, "nota-print-preview");
  await page.click("[role=dialog] button:has-text('Font size')");
  await page.waitForSelector("[data-testid='nota-font-panel']");
  await shot(page, "nota-print-font-panel");
  await page.keyboard.press("Escape");
  await page.waitForSelector("[data-testid='nota-font-panel']", { state: "detached" });

  // Print: the print dialog is replaced by a recorder, the printed document by page.pdf().
  await page.evaluate(() => {
    window.__prints = 0;
    window.print = () => void window.__prints++;
  });
  await page.click("[role=dialog] button:has-text('Print')");
  await page.waitForFunction(() => window.__prints === 1);
  assert.ok(await page.$("#nota-print-root[aria-hidden='true'] .nota-excel-preview-content"));
  assert.ok(await page.$("style#nota-print-page-styles"));
  const pdf = path.join(work, "nota.pdf");
  fs.writeFileSync(pdf, await page.pdf({ preferCSSPageSize: true, printBackground: true }));
  const info = execFileSync("pdfinfo", [pdf], { encoding: "utf8" });
  assert.match(info, /^Pages:\s+3$/m, info);
  assert.match(info, /Page size:\s+612 x/, info);
  const [p1, p2, p3] = [1, 2, 3].map((n) => pdfText(pdf, n));
  assert.match(p1, /NOTA PEMBAYARAN REFLAS TBS/);
  assert.match(p1, /Supir 10\b/);
  assert.doesNotMatch(p1, /Supir 11\b/);
  for (const p of [p2, p3]) assert.match(p, /Driver/, "the table head repeats on every page");
  assert.match(p2, /Supir 11\b[\s\S]*Supir 20\b/);
  assert.doesNotMatch(p2, /Supir 21\b/);
  assert.match(p3, /JUMLAH TOTAL/);
  assert.ok(p3.includes(idr(total)), `total ${idr(total)} in the last page`);
  assert.ok(p3.includes(idr(total - 150000)), "the remaining amount");
  if (shotsDir) execFileSync("pdftoppm", ["-png", "-r", "60", pdf, path.join(shotsDir, "nota-print-page")]);

  // After printing the copy and its style go; the nota was marked printed on the server.
  await page.evaluate(() => window.dispatchEvent(new Event("afterprint")));
  assert.equal(await page.$("#nota-print-root"), null);
  assert.equal(await page.$("#nota-print-page-styles"), null);
  await page.waitForFunction(
    async (id) => {
      const s = sessionStorage.getItem("cvv.bridge.secret");
      const r = await fetch("/__ipc", {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Bridge-Secret": s },
        body: JSON.stringify({ cmd: "get_notas", args: { id, filters: null }, label: "main" }),
      });
      const a = await r.json();
      const n = Array.isArray(a.value) ? a.value[0] : a.value?.data?.[0];
      return !!n?.printedAt;
    },
    nota.id,
    { polling: 250 },
  );

  // Export: the save dialog answers a path in the test's directory.
  const file = path.join(path.dirname(process.env.CVV_HOME), `Nota-${nota.noNota}.xlsx`);
  await control("/__test/dialog", { answer: file });
  await page.click("[role=dialog] button:has-text('Export Excel')");
  await page.waitForSelector("[data-testid='nota-print-preview']", { state: "detached" });
  await page.waitForSelector("text=Excel berhasil diekspor");
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.readFile(file);
  const ws = wb.getWorksheet("Nota");
  assert.ok(ws);
  assert.equal(cellText(ws, "B9"), "No");
  assert.equal(cellText(ws, "B10"), "1");
  assert.equal(cellText(ws, "D10"), "Supir 1");
  assert.equal(cellText(ws, "B32"), "23");
  assert.equal(cellText(ws, "B33"), "JUMLAH TOTAL");
  assert.equal(cellText(ws, "L33"), idr(total));
  assert.equal(cellText(ws, "E34"), "1. Potongan kualitas");
  assert.equal(cellText(ws, "L34"), "150.000");
  assert.equal(cellText(ws, "B36"), "JUMLAH SISA DI BAYAR (Tunai / Transfer)");
  assert.equal(cellText(ws, "L36"), idr(total - 150000));
  assert.equal(ws.pageSetup.printTitlesRow, "9:9");
  const xml = execFileSync("unzip", ["-p", file, "xl/worksheets/sheet1.xml"], { encoding: "utf8" });
  const breaks = [...xml.matchAll(/<brk id="(\d+)"/g)].map((m) => Number(m[1]));
  assert.deepEqual(breaks, [19, 29]);
  fs.rmSync(file);
  await context.close();
});
