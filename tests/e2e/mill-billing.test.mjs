// The mill billing screens against the stand-in: the month's production report of a company with
// one mill (its table, the owner's check, the workbook and the PDF read back, the check as a user
// without the right sees it), the mill bill with its "Perhatian" alert and the PDF of the whole
// company, and the payment checklist's tick against the money sent without a berita acara.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import { control, demoPassword, goTo, home, launch, localToday, shot, signedIn, standin, toasts, waitForToast } from "./harness.mjs";

const ExcelJS = createRequire(path.join(path.dirname(fileURLToPath(import.meta.url)), "../../ui/package.json"))("exceljs");

// A company and mill of this file's own, so the demo's figures stay out of the sums.
const PT = "7d1e2f3a-4b5c-4d6e-8f70-91a2b3c4d5e1";
const PT_NAMA = "PT  Produksi Uji";
const MILL = "7d1e2f3a-4b5c-4d6e-8f70-91a2b3c4d5e2";
const month = localToday().slice(0, 7);
const day = (d) => `${month}-${String(d).padStart(2, "0")}`;

let browser, context, page;

const delivery = (id, d, netto, harga, extra = {}) => ({
  id,
  noReflas: id,
  millId: MILL,
  ptId: PT,
  tanggalReflas: day(d),
  supir: "Udin",
  supplierId: "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b21",
  bruto: netto + 20.2,
  gradingPersen: 2,
  gradingKg: 20.2,
  netto,
  hargaKontrakMill: harga,
  status: "belum_dinota",
  ...extra,
});

async function seed(resource, records) {
  const r = await standin.control({ action: "seed", resource, records });
  assert.ok(r && r.success !== false, `seed ${resource}: ${JSON.stringify(r)}`);
}

before(async () => {
  await seed("perusahaan", [{ id: PT, nama: PT_NAMA, isActive: true }]);
  await seed("mills", [{ id: MILL, kode: "PKS-UJI", nama: "PKS Uji Produksi", ptId: PT, isActive: true }]);
  await seed("reflas", [
    delivery("UJI-R1", 1, 1000, 2000),
    delivery("UJI-R2", 2, 500.5, 2100),
    delivery("UJI-R3", 3, 800, 2000, { beritaAcaraId: "UJI-BA1", isRekonsiliasi: true }),
  ]);
  await seed("berita-acaras", [
    { id: "UJI-BA1", ptId: PT, millId: MILL, periodeAwal: day(1), periodeAkhir: day(3), statusRekonsiliasi: "selesai" },
  ]);
  await seed("berita-acara-items", [
    { id: "UJI-I1", beritaAcaraId: "UJI-BA1", noReflas: "UJI-R3", netto: 790, statusMatch: "matched", reflasId: "UJI-R3" },
  ]);
  browser = await launch();
  ({ context, page } = await signedIn(browser, { viewport: { width: 1500, height: 1000 } }));
});
after(async () => {
  await context?.close();
  await browser?.close();
});

// A toast that appears after `from` were shown (the earlier exports' toasts are recorded too).
async function toastAfter(from, start) {
  await page.waitForFunction(
    ([n, t]) => JSON.parse(sessionStorage.getItem("e2e-toasts") ?? "[]").slice(n).some((x) => x.startsWith(t)),
    [from, start],
  );
}
const shown = async () => (await toasts(page)).length;

async function pick(trigger, option) {
  await page.click(trigger);
  await page.click(`[role=option]:has-text("${option}")`);
}

test("production: one mill chosen at once, the owner's check, the workbook and the PDF with its footer", async () => {
  await goTo(page, "/laporan/pembelian-tbs?tab=produksi");
  const view = "[data-testid='laporan-produksi']";
  await page.waitForSelector(view);
  await pick(`${view} button[role=combobox] >> nth=0`, PT_NAMA.replace(/\s+/g, " "));
  // The company's only mill is taken: the report shows without a mill chosen by hand.
  await page.waitForSelector("[data-testid='produksi-table']");
  const total = await page.locator("[data-testid='produksi-grand-total'] td").allTextContents();
  // Bruto 1,020.2 + 520.7 + 820.2 and netto 2,300.5 go up to the next kg.
  assert.deepEqual([total[1], total[3], total[5], total[6], total[8], total[13]], ["GRAND TOTAL", "2.362", "61", "2.301", "4.651.050", "1/3"]);

  await page.click("[data-testid='approval-open']");
  await page.fill("#approval-catatan", "Cocok");
  await page.click("[data-testid='approval-submit']");
  assert.ok((await waitForToast(page, "Laporan ditandai sudah dicek")).ok);
  await page.waitForSelector("[data-testid='approval-badge']:has-text('Sudah Dicek: Pemilik Usaha')");
  await shot(page, "produksi", { fullPage: true });

  const xlsx = path.join(path.dirname(home), "produksi.xlsx");
  await control("/__test/dialog", { answer: xlsx });
  await page.click(`${view} button:has-text('Excel')`);
  assert.ok((await waitForToast(page, "Excel berhasil disimpan")).ok);
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.readFile(xlsx);
  const ws = wb.getWorksheet("Produksi");
  assert.equal(ws.getCell("A1").text, "LAPORAN PRODUKSI HARIAN TBS");
  assert.ok(ws.getCell("R1").isMerged, "the title spans the 18 columns");
  assert.equal(ws.getCell("A2").text, "PKS-UJI");
  assert.equal(ws.getCell("A5").text, "NO");
  assert.equal(ws.getCell("R5").text, "SELISIH");
  assert.equal(ws.getCell("A5").fill.fgColor.argb, "FFE0E0E0");
  assert.equal(ws.getCell("D9").text, "GRAND TOTAL");
  assert.equal(ws.getCell("P9").text, "1/3");
  assert.equal(ws.getCell("K9").text, "4.651.050");

  const pdf = path.join(path.dirname(home), "produksi.pdf");
  await control("/__test/dialog", { answer: pdf });
  const before = await shown();
  await page.click(`${view} button:has-text('PDF')`);
  await toastAfter(before, "PDF berhasil disimpan");
  const saved = (await control("/__test/state")).dialogs.at(-1);
  assert.match(JSON.stringify(saved), /Laporan-Produksi-PT-Produksi-Uji-\d{8}\.pdf/);
  const text = execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" });
  assert.match(text, /LAPORAN PRODUKSI HARIAN TBS/);
  assert.match(text, /GRAND TOTAL/);
  assert.match(text, /Disetujui oleh:\s+Pemilik Usaha/);
  assert.match(text, /Catatan: Cocok/);
});

async function ownerToken() {
  const r = await fetch(`${standin.url}/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ username: "owner", password: demoPassword }),
  });
  return (await r.json()).data.accessToken;
}

const grouped = (n) => new Intl.NumberFormat("id-ID", { maximumFractionDigits: 0 }).format(n);

test("the mill bill: its inputs, the Perhatian alert and the PDF of the whole company", async () => {
  // No menu entry: the mill bill is reached from "Pembayaran Mill".
  await goTo(page, "/pembayaran/mill");
  await page.click("a:has-text('Tagihan Reflas')");
  await page.waitForSelector("[data-testid='tagihan-mill-page']");
  await pick("[data-testid='tagihan-mill-page'] button[role=combobox] >> nth=0", "PT Produksi Uji");
  await page.waitForSelector("[data-testid='tagihan-figures']");
  // A percentage outside 0..100 keeps the one before.
  await page.fill("#tagihan-ppn", "150");
  assert.equal(await page.inputValue("#tagihan-ppn"), "11");
  await page.waitForSelector("[data-testid='tagihan-perhatian']:has-text('Perhatian')");
  await page.waitForSelector("[data-testid='tagihan-table'] td:has-text('UJI-R1')");
  await shot(page, "tagihan-mill", { fullPage: true });

  const token = await ownerToken();
  const whole = await (
    await fetch(`${standin.url}/berita-acara/tagihan-mill-rincian?ptId=${PT}&ppnPercent=11&pphPercent=0.25`, {
      headers: { Authorization: `Bearer ${token}` },
    })
  ).json();
  const file = path.join(path.dirname(home), "tagihan.pdf");
  await control("/__test/dialog", { answer: file });
  const before = await shown();
  await page.click("button:has-text('Export PDF')");
  await toastAfter(before, "PDF berhasil disimpan");
  assert.match(JSON.stringify((await control("/__test/state")).dialogs.at(-1)), /Update-Tagihan-Pembayaran-TBS-PT-Produksi-Uji-\d{8}\.pdf/);
  const text = execFileSync("pdftotext", ["-layout", file, "-"], { encoding: "utf8" });
  assert.match(text, /UPDATE TAGIHAN PEMBAYARAN TBS/);
  assert.match(text, /CV\. ORVI VARLO >> PT\s+Produksi Uji/);
  assert.match(text, /PERIODE : Semua Periode/);
  assert.match(text, /SUB TOTAL/);
  assert.match(text, /GRAND TOTAL/);
  assert.match(text, new RegExp(`Sisa Tagihan: ${grouped(whole.data.sisaTagihan).replaceAll(".", "\\.")}`));
});

test("the checklist: no money disables the tick, an overrun disables saving, a tick updates the months and the workbook", async () => {
  await goTo(page, "/laporan/checklist-pembayaran");
  const view = "[data-testid='checklist-pembayaran-page']";
  await page.waitForSelector(view);
  await pick(`${view} button[role=combobox] >> nth=0`, "PT Produksi Uji");
  await page.waitForSelector("[data-testid='checklist-month']");
  assert.ok(await page.isDisabled("[data-testid='ceklis-open']"));
  await page.waitForSelector("[data-testid='ceklis-no-money']:has-text('Tidak ada sisa uang untuk ceklis.')");
  await page.waitForSelector("[data-testid='checklist-month']:has-text('Reflas sudah ceklis: 0 dari 3.')");

  // A direct transfer of 3,000,000 without a BA, with its proof.
  await seed("berita-acaras/pembayaran-manual", [
    { id: "UJI-P1", ptId: PT, tanggal: day(4), jumlah: 3000000, keterangan: "Transfer langsung", buktiFile: "/uploads/demo-bukti-uji.pdf" },
  ]);
  await goTo(page, "/laporan/produksi");
  await page.waitForSelector("[data-testid='laporan-produksi']");
  await goTo(page, "/laporan/checklist-pembayaran");
  await pick(`${view} button[role=combobox] >> nth=0`, "PT Produksi Uji");
  await page.waitForSelector("[data-testid='ceklis-open']:enabled");
  await page.click("[data-testid='ceklis-open']");
  const dialog = "[data-testid='ceklis-dialog']";
  await page.waitForSelector(dialog);
  await page.click(`${dialog} [aria-label='Pilih UJI-R1']`);
  await page.click(`${dialog} [aria-label='Pilih UJI-R2']`);
  // 2,215,000 + 1,164,038 passes the 3,000,000 left.
  await page.waitForSelector("[data-testid='ceklis-overrun']");
  assert.ok(await page.isDisabled(`${dialog} button:has-text('Simpan Ceklis')`));
  await shot(page, "checklist-overrun");
  await page.click(`${dialog} [aria-label='Pilih UJI-R2']`);
  assert.equal(await page.locator("[data-testid='ceklis-overrun']").count(), 0);
  await page.click(`${dialog} button:has-text('Simpan Ceklis')`);
  assert.ok((await waitForToast(page, "1 reflas berhasil ditandai dibayar oleh Mill")).ok);
  await page.waitForSelector(dialog, { state: "detached" });
  await page.waitForSelector("[data-testid='checklist-month']:has-text('Reflas sudah ceklis: 1 dari 3.')");
  await shot(page, "checklist", { fullPage: true });

  const file = path.join(path.dirname(home), "checklist.xlsx");
  await control("/__test/dialog", { answer: file });
  const before = await shown();
  await page.click(`${view} button:has-text('Export Excel')`);
  await toastAfter(before, "Excel berhasil disimpan");
  assert.match(JSON.stringify((await control("/__test/state")).dialogs.at(-1)), /Cheklist-Pembayaran-PT-Produksi-Uji-\d{4}\.xlsx/);
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.readFile(file);
  assert.deepEqual(
    wb.worksheets.map((w) => w.name),
    ["Checklist Pembayaran", "History Pembayaran"],
  );
  const ws = wb.getWorksheet("Checklist Pembayaran");
  assert.equal(ws.getCell("A1").text, "CHEKLIST PEMBAYARAN TBS");
  let total;
  ws.eachRow((row) => row.eachCell((cell) => cell.text === "JUMLAH TOTAL" && (total = cell)));
  assert.ok(total, "a month's total row");
  assert.equal(total.fill.fgColor.argb, "FFADD8E6");
});

// Last: signing in another user ends the owner's session of the same program.
test("production: a user without report:approve sees the check without Batalkan", async () => {
  const admin = await signedIn(browser, { username: "admin", route: "/laporan/pembelian-tbs?tab=produksi" });
  try {
    const p = admin.page;
    await p.waitForSelector("[data-testid='laporan-produksi']");
    await p.click("[data-testid='laporan-produksi'] button[role=combobox] >> nth=0");
    await p.click(`[role=option]:has-text("${PT_NAMA.replace(/\s+/g, " ")}")`);
    await p.waitForSelector("[data-testid='approval-badge']:has-text('Sudah Dicek: Pemilik Usaha')");
    assert.equal(await p.locator("[data-testid='approval-cancel']").count(), 0);
    await shot(p, "produksi-admin");
  } finally {
    await admin.context.close();
  }
});
