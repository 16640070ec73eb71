// The mill money screens against the stand-in: the mills' tax rates added, edited and deleted;
// a transfer with a pasted proof into PT Sawit Makmur's pool, allocated by hand and released,
// then allocated automatically; the billing PDF and the settlement workbook read back; a manual
// payment saved offline and sent with its proof once the server is back; the wrong-payment cases
// confirmed, rejected and deleted.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import { control, demoPassword, goTo, home, invokeOk, launch, settled, shot, signedIn as signedInWith, standin, untilOffline, untilOnline, waitForToast } from "./harness.mjs";

const ExcelJS = createRequire(path.join(path.dirname(fileURLToPath(import.meta.url)), "../../ui/package.json"))("exceljs");

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const PT = "5b0c2f9e-1d3a-4c7e-9a41-0f6d2e8b7a01";
const signedIn = (opts = {}) => signedInWith(browser, { viewport: { width: 1400, height: 1000 }, ...opts });
const outFile = (name) => path.join(path.dirname(home), name);
const pdfText = (file) => execFileSync("pdftotext", ["-layout", file, "-"], { encoding: "utf8" });
const grouped = (n) => new Intl.NumberFormat("id-ID").format(n);

async function serverToken() {
  const r = await fetch(`${standin.url}/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ username: "owner", password: demoPassword }),
  });
  return (await r.json()).data.accessToken;
}
async function serverGet(route) {
  const r = await fetch(`${standin.url}${route}`, { headers: { Authorization: `Bearer ${await serverToken()}` } });
  return (await r.json()).data;
}

async function pastePixel(page) {
  await control("/__test/clipboard", { image: { width: 1, height: 1, rgba: Buffer.from([0, 128, 255, 255]).toString("base64") } });
  await page.click("button:has-text('Paste')");
  await page.waitForSelector("[data-testid='bukti-chosen']");
}

async function choosePt(page) {
  await page.click("button[role=combobox]:has-text('Pilih PT...')");
  await page.click("[role=option]:has-text('PT Sawit Makmur Sejahtera')");
}

async function toast(page, text) {
  const r = await waitForToast(page, text);
  assert.ok(r.ok, `${text}: ${JSON.stringify(r.seen)}`);
}

test("a mill's tax rate is added, edited and deleted", async () => {
  const { context, page } = await signedIn({ route: "/master/mill-pajak-rate" });
  await page.waitForSelector("h1:has-text('PPN/PPH Mill')");
  await page.waitForSelector("td:has-text('PKS Sungai Mandau')");
  await page.click("button:has-text('Tambah Tarif')");
  await page.click("button[role=combobox]:has-text('Pilih Mill')");
  await page.click("[role=option]:has-text('PKS-KDS')");
  await page.fill("#rate-ppn", "1,2,3");
  assert.equal(await page.inputValue("#rate-ppn"), "", "a second separator is refused");
  await page.fill("#rate-ppn", "11,5");
  await page.fill("#rate-pph", "0");
  await shot(page, "mill-pajak-rate-form");
  await page.click("button[type=submit]:has-text('Simpan')");
  await toast(page, "Tarif PPN/PPH mill berhasil ditambahkan");
  const row = page.locator("tr", { hasText: "PKS Kandis Jaya" }).first();
  await row.waitFor();
  assert.match(await row.textContent(), /11,5%/);

  await row.click({ button: "right" });
  await page.click("[role=menuitem]:has-text('Edit')");
  assert.ok(await page.isDisabled("button[role=combobox]:has-text('PKS-KDS')"), "the mill stays");
  await page.fill("#rate-ppn", "12");
  await page.click("button[type=submit]:has-text('Simpan')");
  await toast(page, "Tarif PPN/PPH mill berhasil diubah");
  await page.waitForSelector("tr:has-text('PKS Kandis Jaya') >> text=12%");
  await shot(page, "mill-pajak-rate");

  await page.locator("tr", { hasText: "PKS Kandis Jaya" }).first().click({ button: "right" });
  await page.click("[role=menuitem]:has-text('Hapus')");
  await page.click("[role=alertdialog] button:has-text('Hapus')");
  await toast(page, "Tarif PPN/PPH mill berhasil dihapus");
  await page.waitForSelector("tr:has-text('PKS Kandis Jaya')", { state: "detached" });
  await context.close();
});

test("a transfer with a pasted proof fills the pool; a manual allocation snaps and is released; auto allocates", async () => {
  const { context, page } = await signedIn({ route: "/pembayaran/mill" });
  await page.waitForSelector("h1:has-text('Pembayaran Mill')");
  await page.waitForSelector("text=Pilih PT untuk melihat ringkasan, saldo, dan tagihan mill.");
  await choosePt(page);
  await page.waitForSelector("[data-testid='pool-sisa']:has-text('3.500.000')");
  await page.waitForSelector("[data-testid='group-ber-ba']:has-text('Belum dibayar')");

  await page.fill("#transfer-jumlah", "250.000x");
  assert.equal(await page.inputValue("#transfer-jumlah"), "250.000");
  await pastePixel(page);
  await page.fill("#transfer-keterangan", "Transfer e2e");
  await page.click("button:has-text('Simpan Pembayaran')");
  await toast(page, "Pembayaran dari mill berhasil dicatat");
  await page.waitForSelector("[data-testid='pool-sisa']:has-text('3.750.000')");
  await page.waitForSelector("[data-testid='transfer-row']:has-text('Transfer e2e')");
  await shot(page, "pembayaran-mill", { fullPage: true });

  await page.click("button:has-text('Manual')");
  await page.click("[role=dialog] button[role=combobox]:has-text('Pilih BA...')");
  // The demo's unpaid BA: two reflas, 3.4 million.
  await page.click("[role=option]:has-text('3.4jt')");
  // The amount starts at the BA's remainder within the pool: both reflas, 3,379,038.
  assert.equal(await page.inputValue("#alokasi-jumlah"), "3.379.038");
  await page.fill("#alokasi-jumlah", "1500000");
  await page.waitForSelector("[data-testid='snap-preview']:has-text('Nominal belum cukup nutup 1 reflas penuh (min Rp 2.215.000).')");
  await page.fill("#alokasi-jumlah", "2500000");
  await page.waitForSelector("[data-testid='snap-preview']:has-text('Akan nutup 1 reflas = Rp 2.215.000')");
  await shot(page, "pembayaran-mill-manual-allocation");
  await page.click("[role=dialog] button:has-text('Alokasikan Rp 2.215.000 (1 reflas)')");
  await toast(page, "Alokasi Rp 2.215.000 ke BA (1 reflas)");
  await page.waitForSelector("[data-testid='allocation-row']:has-text('Sebagian 1/2 reflas')");
  await page.waitForSelector("[data-testid='pool-sisa']:has-text('1.535.000')");

  await page.click("[data-testid='allocation-row'] button:has-text('Lepas')");
  await page.click("[role=alertdialog] button:has-text('Lepas alokasi')");
  await toast(page, "Alokasi BA dilepas — uang kembali ke pool");
  await page.waitForSelector("[data-testid='pool-sisa']:has-text('3.750.000')");

  await page.click("button:has-text('Auto alokasi')");
  await page.waitForSelector("[data-testid='auto-preview']:has-text('Rp 3.750.000')");
  await settled(page); // the dialog's fade-in, for the picture only
  await shot(page, "pembayaran-mill-auto");
  await page.click("button:has-text('Konfirmasi auto alokasi')");
  await toast(page, "Auto alokasi Rp ");
  await page.waitForSelector("[data-testid='allocation-row']");
  await context.close();
});

test("the billing PDF covers the whole company and the settlement workbook rounds up", async () => {
  const { context, page } = await signedIn({ route: "/pembayaran/mill" });
  await page.waitForSelector("h1:has-text('Pembayaran Mill')");
  await choosePt(page);
  // A filter narrower than the company (one day): the PDF lists the whole company, its remainder
  // is the filter's.
  const filtered = page.waitForResponse(
    (r) => /\/berita-acara\/tagihan-mill\?.*tanggalFrom=([\d-]+)&tanggalTo=\1&/.test(r.url()) && !r.url().includes("pembayaranManualOnly") && r.status() === 200,
  );
  await page.click("button:has-text('Hari Ini')");
  const sisa = (await (await filtered).json()).data.sisa;
  await page.click("button[aria-expanded]:has-text('Rincian Tagihan')");
  await page.waitForSelector("[data-testid='billing-table']");
  await page.locator("[data-testid='billing-table']").scrollIntoViewIfNeeded();
  await shot(page, "pembayaran-mill-rincian");
  const whole = await serverGet(`/berita-acara/tagihan-mill-rincian?ptId=${PT}&ppnPercent=11&pphPercent=0.25`);
  const pdf = outFile("tagihan.pdf");
  await control("/__test/dialog", { answer: pdf });
  await page.click("[data-testid='export-pdf']");
  await toast(page, "PDF berhasil disimpan");
  const text = pdfText(pdf);
  assert.match(text, /UPDATE TAGIHAN PEMBAYARAN TBS/);
  assert.match(text, /CV\. ORVI VARLO >> PT Sawit Makmur Sejahtera/);
  assert.match(text, /PKS-SMS PKS Sungai Mandau\s+\(PPN/);
  assert.match(text, new RegExp(`GRAND TOTAL.*${grouped(Math.round(whole.grandTotalTagihan)).replaceAll(".", "\\.")}`));
  assert.match(text, new RegExp(`Sisa Tagihan: ${grouped(Math.round(sisa)).replaceAll(".", "\\.")}(\\s|$)`));
  fs.rmSync(pdf);

  // The whole year again: the settlement lists the demo BA's month.
  const year = new Date().getFullYear();
  await page.click("button[aria-label='Lompat ke tahun']");
  await page.click(`[role=option]:has-text('${year}')`);
  await page.click("button[aria-expanded]:has-text('Status Pelunasan')");
  await page.waitForSelector("[data-testid='checklist-month']");
  const xlsx = outFile("checklist.xlsx");
  await control("/__test/dialog", { answer: xlsx });
  await page.click("[data-testid='export-excel']");
  await toast(page, "Excel berhasil disimpan");
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.readFile(xlsx);
  assert.deepEqual(wb.worksheets.map((w) => w.name), ["Checklist Pembayaran", "History Pembayaran"]);
  const ws = wb.getWorksheet("Checklist Pembayaran");
  assert.equal(ws.getCell("A1").text, "CHEKLIST PEMBAYARAN TBS");
  assert.ok(ws.model.merges.includes("A1:K1"), JSON.stringify(ws.model.merges));
  assert.equal(ws.getCell("A2").text, `PT Sawit Makmur Sejahtera TAHUN ${year}`);
  // Amounts are texts of whole rupiah, grouped: the demo BA's DPP of 3,051,050 among them.
  const amounts = [];
  ws.eachRow((row) => typeof row.getCell(3).value === "string" && /^\d/.test(row.getCell(3).value) && amounts.push(row.getCell(3).value));
  assert.ok(amounts.includes("3.051.050"), JSON.stringify(amounts));
  assert.ok(amounts.every((a) => /^\d{1,3}(\.\d{3})*$/.test(a)), JSON.stringify(amounts));
  assert.equal(wb.getWorksheet("History Pembayaran").getCell("A1").text, "HISTORY PEMBAYARAN (Pembayaran Mill Tanpa BA)");
  fs.rmSync(xlsx);
  await page.locator("text=History Pembayaran").first().scrollIntoViewIfNeeded();
  await shot(page, "pembayaran-mill-status-lunas");
  await context.close();
});

test("a manual payment saved offline reaches the server with its proof once it is back", async () => {
  const { context, page } = await signedIn({ route: "/berita-acara/pembayaran" });
  await page.waitForSelector("h1:has-text('Pembayaran Manual')");
  await choosePt(page);
  await page.waitForSelector("[data-testid='manual-summary'] >> text=Total Tagihan (DPP+PPN-PPH)");
  await shot(page, "pembayaran-manual", { fullPage: true });
  const note = `Uang muka e2e ${Date.now()}`;
  await standin.stop();
  try {
    assert.ok(await untilOffline(page)); // the monitor reuses its online answer for a few seconds
    await page.fill("#manual-jumlah", "125000");
    await page.fill("#manual-keterangan", note);
    await pastePixel(page);
    await page.click("button:has-text('Simpan Pembayaran')");
    await toast(page, "Pembayaran manual berhasil dicatat");
  } finally {
    await standin.start();
  }
  assert.ok(await untilOnline(page));
  await invokeOk(page, "trigger_sync");
  const rows = await serverGet(`/berita-acaras/pembayaran-manual`);
  const mine = rows.find((r) => r.keterangan === note);
  assert.ok(mine, JSON.stringify(rows));
  assert.equal(mine.jumlah, 125000);
  assert.match(mine.buktiFile, /^\/uploads\//);
  await context.close();
});

test("a wrong payment is confirmed into a receivable, then rejected; another is deleted through the dialog", async () => {
  const { context, page } = await signedIn({ route: "/berita-acara/salah-bayar" });
  await page.waitForSelector("h1:has-text('Salah Bayar')");
  const manual = page.locator("[data-testid='salah-bayar-row']", { hasText: "RF-MP-003" });
  await manual.waitFor();
  await shot(page, "salah-bayar");
  await manual.locator("button:has-text('ACC → Piutang')").click();
  await page.fill("#sb-note", "  dicek e2e  ");
  await page.click("button:has-text('ACC → Buat Piutang')");
  await toast(page, "Salah bayar dikonfirmasi → piutang dibuat ke supplier");
  const ledger = await serverGet("/buku-kas/utang-piutang?pihakType=supplier&status=aktif&limit=100");
  const booked = (Array.isArray(ledger) ? ledger : ledger.data).filter((e) => e.sumber === "salah_bayar");
  assert.equal(booked.length, 1);

  await page.click("button[aria-label='Status']");
  await page.click("[role=option]:has-text('Semua')");
  const confirmed = page.locator("[data-testid='salah-bayar-row']", { hasText: "RF-MP-003" });
  await confirmed.locator("text=Dikonfirmasi").waitFor();
  assert.equal(await confirmed.locator("button:has-text('ACC → Piutang')").count(), 0);
  await confirmed.locator("button:has-text('Tolak')").click();
  await page.click("button:has-text('Tolak / Selesaikan') >> nth=-1");
  await toast(page, "Salah bayar ditolak / diselesaikan");
  await confirmed.locator("text=Resolved").first().waitFor();

  const missing = page.locator("[data-testid='salah-bayar-row']", { hasText: "RF-MP-009" });
  await missing.locator("button:has-text('Hapus')").click();
  await page.click("[role=alertdialog] button:has-text('Hapus')");
  await toast(page, "Salah Bayar dihapus");
  await missing.waitFor({ state: "detached" });
  await context.close();
});
