// The reconciliation screen of a BA against the stand-in: the waiting demo BA starts one run,
// a similar item is accepted with its number corrected, a not-found item is linked by hand, a
// slowed run shows its progress, the empty twin is merged away, the rates are set, a cancel is
// followed by a delete without a new run; and the invoice preview of a 60-item BA exports both
// PDFs and the Coretax sheet.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import { control, goTo, invokeOk, launch, openWindow, shot, signedIn, standin, until, waitForToast } from "./harness.mjs";

const ExcelJS = createRequire(path.join(path.dirname(fileURLToPath(import.meta.url)), "../../ui/package.json"))("exceljs");

const WAITING = "b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d41";
const TWIN = "b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d42";
const PT = "5b0c2f9e-1d3a-4c7e-9a41-0f6d2e8b7a01";
const MILL = "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c12";

let browser, context, page;
const calls = [];
before(async () => {
  browser = await launch();
  ({ context, page } = await signedIn(browser, { username: "owner" }));
  page.on("request", (r) => {
    if (!r.url().endsWith("/__ipc")) return;
    try {
      calls.push(JSON.parse(r.postData() ?? "{}").cmd);
    } catch {
      // not ours
    }
  });
});
after(async () => {
  await context?.close();
  await browser?.close();
});

const runs = () => calls.filter((c) => c === "rekonsiliasi_ba").length;
const pagePath = (id) => `/berita-acara/rekonsiliasi/${encodeURIComponent(id)}`;
const statuses = async (id) => {
  const [ba] = await invokeOk(page, "get_berita_acaras", { id, filters: null });
  return ba.items.map((i) => ba.baItemsStatus[i.id]?.status ?? "pending");
};
// A dialog's opening animation is over before its screenshot.
const settled = () =>
  page.waitForFunction(() => (document.querySelector("[role=dialog]")?.getAnimations({ subtree: true }) ?? []).every((a) => a.playState !== "running"));
async function toast(start) {
  const t = await waitForToast(page, start);
  assert.ok(t.ok, `no toast "${start}": ${t.seen.join(" | ")}`);
}

test("the waiting BA starts one run; a similar item is accepted with correction, a not-found one linked by hand", async () => {
  await goTo(page, pagePath(WAITING));
  await toast("Rekonsiliasi berhasil");
  await page.waitForSelector("[role=tab]:has-text('Mirip')");
  assert.equal(runs(), 1);
  assert.deepEqual(await statuses(WAITING), ["matched", "not_right", "wrong_date", "not_match", "similar", "similar", "matched", "not_found"]);
  await shot(page, "rekonsiliasi-guided");

  await page.click("[role=tab]:has-text('Mirip')");
  const typo = page.locator("[data-testid='review-card']", { hasText: "RK-2504-0051" });
  await typo.locator("button:has-text('Terima & koreksi no')").click();
  await toast("Item berhasil di-link manual");
  const [afterLink] = await invokeOk(page, "get_berita_acaras", { id: WAITING, filters: null });
  const entry = afterLink.baItemsStatus["RK-2504-0051"];
  assert.equal(entry.status, "matched");
  assert.equal(entry.reflasNoReflasPrevious, "RK-2504-0015");

  await page.click("[role=tab]:has-text('Tidak Ditemukan')");
  await page.locator("[data-testid='not-found-card']", { hasText: "XY-2504-0999" }).locator("button:has-text('Cari & link manual')").click();
  const dialog = page.locator("[role=dialog]");
  await dialog.locator("[role=radio]").first().waitFor();
  await settled();
  await shot(page, "rekonsiliasi-link-dialog");
  assert.ok(await dialog.locator("button:has-text('Link Reflas')").isDisabled());
  await dialog.locator("[role=radio]").first().click();
  await dialog.locator("button:has-text('Link Reflas')").click();
  await dialog.waitFor({ state: "detached" });
  assert.deepEqual(await statuses(WAITING), ["matched", "not_right", "wrong_date", "not_match", "matched", "similar", "matched", "matched"]);

  await page.click("[role=tab]:has-text('Tabel')");
  await page.waitForSelector("[data-testid='salah-bayar-banner']");
  await page.waitForSelector("[data-testid='twin-banner']");
  assert.match(await page.textContent("[data-testid='ringkasan']"), /Match\s*4/);
  await shot(page, "rekonsiliasi-table", { fullPage: true });
  assert.equal(runs(), 1, "no second run");

  // Slowed down item by item, a new run shows its progress, then the card settles again.
  await standin.control({ action: "rekonsiliasi_delay", ms: 300 });
  await page.click("button:has-text('Rekonsiliasi Ulang')");
  const ringkasan = "[data-testid='ringkasan']";
  await page.waitForFunction((sel) => /Item [1-8] dari 8/.test(document.querySelector(sel)?.textContent ?? ""), ringkasan);
  await shot(page, "rekonsiliasi-progress");
  await page.waitForFunction(
    (sel) => {
      const t = document.querySelector(sel)?.textContent ?? "";
      return /Match\s*3/.test(t) && !/Item \d+ dari/.test(t);
    },
    ringkasan,
  );
  await standin.control({ action: "rekonsiliasi_delay", ms: 0 });
});

test("the empty twin is merged into the BA that holds the links", async () => {
  await goTo(page, pagePath(TWIN));
  // The waiting twin starts its own run when opened; the merge waits until that run is over.
  await page.waitForSelector("button:has-text('Rekonsiliasi Ulang'):not([disabled])");
  await page.waitForSelector("[data-testid='twin-banner']");
  assert.match(await page.textContent("[data-testid='twin-banner']"), /Terdeteksi 1 BA kembar \(PT, mill & periode sama\)/);
  await shot(page, "rekonsiliasi-banners");
  await page.click("[data-testid='twin-banner'] button:has-text('Gabungkan BA kembar')");
  const dialog = page.locator("[role=dialog]");
  await dialog.locator("[data-slot=badge]:text-is('Dipertahankan')").waitFor();
  assert.match(await dialog.textContent(), /0 item dari 1 BA sumber/);
  await settled();
  await shot(page, "rekonsiliasi-merge");
  await dialog.locator("button:has-text('Gabungkan BA kembar')").click();
  await toast("0 item dipindah ke BA terpilih, 1 BA sumber dihapus");
  await page.waitForURL((u) => u.pathname === pagePath(WAITING));
  const twin = await invokeOk(page, "get_berita_acaras", { filters: { ptId: PT } });
  assert.ok(!twin.some((b) => b.id === TWIN), "the twin is gone");
});

test("the rate dialog sends 11 for an emptied PPN and recomputes the totals", async () => {
  await goTo(page, pagePath(WAITING));
  await page.click("button:has-text('Atur ulang PPN/PPH')");
  await page.fill("#ppn-percent", "");
  await page.fill("#pph-percent", "0.5");
  await settled();
  await shot(page, "rekonsiliasi-rates");
  await page.click("[role=dialog] button:has-text('Simpan')");
  await toast("PPN/PPH berhasil diperbarui");
  const [ba] = await invokeOk(page, "get_berita_acaras", { id: WAITING, filters: null });
  assert.equal(ba.ppnPercent, 11);
  assert.equal(ba.pphPercent, 0.5);
  assert.equal(ba.pph, Math.round(ba.dpp * 0.005));
  assert.equal(ba.totalTagihan, ba.dpp + ba.ppn - ba.pph);
});

test("a cancel frees the BA and it is deleted without a new run", async () => {
  await goTo(page, pagePath(WAITING));
  const before = runs();
  await page.click("button:has-text('Batalkan Rekonsiliasi')");
  await page.click("[role=alertdialog] button:has-text('Ya, batalkan rekonsiliasi')");
  await toast("Rekonsiliasi dibatalkan — 3 reflas dilepas, 8 item direset");
  await page.waitForSelector("button:has-text('Hapus BA')");
  assert.equal(runs(), before, "no run after the page's own cancel");
  await page.click("button:has-text('Hapus BA')");
  await page.click("[role=alertdialog] button:has-text('Ya, hapus BA')");
  await toast("Berita Acara dihapus");
  await page.waitForURL((u) => u.pathname === "/berita-acara/rekonsiliasi");
  assert.equal(runs(), before);
});

test("the invoice preview of a 60-item BA: both PDFs and the Coretax sheet", async () => {
  const ba = "b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d60";
  const items = Array.from({ length: 60 }, (_, i) => ({
    id: `${ba}-i${String(i).padStart(2, "0")}`,
    beritaAcaraId: ba,
    urutan: i + 1,
    noReflas: `INV60-${String(i + 1).padStart(3, "0")}`,
    netto: i === 0 ? 1000.4 : 1000 + i,
    hargaKontrak: i === 0 ? 2950.3 : 2950,
    ...(i === 0 ? {} : { dpp: (1000 + i) * 2950 }),
    statusMatch: "matched",
  }));
  await standin.control({ action: "seed", resource: "berita-acara-items", records: items });
  await standin.control({
    action: "seed",
    resource: "berita-acaras",
    records: [
      {
        id: ba,
        ptId: PT,
        millId: MILL,
        periodeAwal: "2025-06-01",
        periodeAkhir: "2025-06-30",
        statusRekonsiliasi: "selesai",
        invoiceId: "inv-60",
        invoice: { noInvoice: "INV/KDS/0060" },
        totalNetto: 61770.4,
        dpp: 182222830,
        ppn: 20044511,
        pph: 455557,
        totalTagihan: 201811784,
        createdAt: "2025-07-01T00:00:00.000Z",
      },
    ],
  });
  // The header's button opens the preview in a window of its own.
  await goTo(page, pagePath(ba));
  await page.click("button:has-text('Lihat / Unduh Invoice')");
  let windows = [];
  await until(async () => (windows = (await control("/__test/state")).windows ?? []).includes(`invoice-preview-${ba}`));
  assert.ok(windows.includes(`invoice-preview-${ba}`), windows.join(", "));

  const preview = await openWindow(context, `faktur-pajak-preview-${ba}`, `/berita-acara/rekonsiliasi-invoice-preview?baId=${ba}&context=faktur-pajak&standalone=1`);
  await preview.waitForSelector("[data-testid='invoice-sheet']");
  assert.match(await preview.textContent("[data-testid='invoice-sheet']"), /INV\/KDS\/0060[\s\S]*PT Sawit Makmur Sejahtera[\s\S]*INV60-060/);
  await shot(preview, "invoice-preview");
  await preview.evaluate(() => {
    window.__prints = 0;
    window.print = () => void window.__prints++;
  });
  await preview.click("button:has-text('Print (via PDF)')");
  await preview.waitForFunction(() => window.__prints === 1);

  const dir = path.dirname(process.env.CVV_HOME);
  const invoicePdf = path.join(dir, "invoice-60.pdf"), fakturPdf = path.join(dir, "faktur-60.pdf"), sheet = path.join(dir, "coretax-60.xlsx");
  await control("/__test/dialog", { answer: invoicePdf });
  await control("/__test/dialog", { answer: fakturPdf });
  await preview.click("button:has-text('Export PDF')");
  await until(() => fs.existsSync(invoicePdf) && fs.existsSync(fakturPdf));
  const pages = Number(/^Pages:\s+(\d+)$/m.exec(execFileSync("pdfinfo", [invoicePdf], { encoding: "utf8" }))?.[1]);
  assert.ok(pages >= 2, `the 60 rows run over ${pages} page(s)`);
  const text = execFileSync("pdftotext", ["-layout", invoicePdf, "-"], { encoding: "utf8" });
  assert.match(text, /INV\/KDS\/0060/);
  assert.match(text, /PT Sawit Makmur Sejahtera/);
  for (let i = 1; i <= 60; i++) assert.ok(text.includes(`INV60-${String(i).padStart(3, "0")}`), `row ${i}`);
  assert.match(text, /Total Tagihan\s+Rp\s?201\.811\.784/);
  assert.match(execFileSync("pdftotext", [fakturPdf, "-"], { encoding: "utf8" }), /FAKTUR PAJAK[\s\S]*Ref Faktur : inv-60/);

  await control("/__test/dialog", { answer: sheet });
  await preview.click("button:has-text('Export Excel (untuk Coretax)')");
  await until(() => fs.existsSync(sheet));
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.readFile(sheet);
  const ws = wb.getWorksheet("Faktur Pajak Coretax");
  assert.equal(ws.views[0].state, "frozen");
  assert.equal(ws.views[0].ySplit, 1);
  assert.equal(ws.getRow(7).getCell(1).font.bold, true);
  assert.equal(ws.getRow(7).getCell(5).fill.fgColor.argb, "FFE0E0E0");
  assert.deepEqual(ws.getRow(8).values.slice(1), [1, "INV60-001", 1000.4, 2950.3, Math.round(1000.4 * 2950.3)]);
  assert.deepEqual(ws.getRow(67).values.slice(1), [60, "INV60-060", 1059, 2950, 1059 * 2950]);
  assert.equal(ws.getRow(69).getCell(1).value, "Total Netto (kg)");
  assert.equal(ws.getRow(73).getCell(1).value, "Total Tagihan (Rp)");
  assert.match(String(ws.getRow(73).getCell(2).value), /201\.811\.784/);
  await preview.close();
});
