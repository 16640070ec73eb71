// The dashboard and the report screens against the stand-in's demo business: the owner's
// dashboard with the team's activity and the admin's without it, the purchase report from the
// server and, with the server stopped, from the local store, the profit report with its breakdown
// and its guard, and the credit report; every export saved through the dialog and read back.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import { control, goTo, launch, shot, signedIn, standin, until, untilOnline } from "./harness.mjs";

const ExcelJS = createRequire(path.join(path.dirname(fileURLToPath(import.meta.url)), "../../ui/package.json"))("exceljs");

let browser;
let owner;
before(async () => {
  browser = await launch();
});
after(async () => {
  await owner?.context.close();
  await browser?.close();
});

// The owner's page, kept for the owner's tests that follow each other. The program has one
// session: another user's sign-in ends it, so the owner signs in again after one.
async function ownerPage() {
  owner ??= await signedIn(browser);
  return owner.page;
}

async function signedInAs(username, options = {}) {
  await owner?.context.close();
  owner = undefined;
  return signedIn(browser, { username, ...options });
}

const exportsDir = path.dirname(process.env.CVV_HOME);
let saved = 0;

/** Presses an export button with the dialog answered by a new file; its path once written. */
async function exportTo(page, button, ext, toast) {
  const file = path.join(exportsDir, `report-${process.pid}-${++saved}.${ext}`);
  // The toasts sit over the report's buttons at the top right until they go (a pointer resting
  // on one keeps it).
  await page.mouse.move(600, 700);
  await page.waitForSelector("[data-sonner-toast]", { state: "detached" });
  await control("/__test/dialog", { answer: file });
  const start = (await page.evaluate(() => JSON.parse(sessionStorage.getItem("e2e-toasts") ?? "[]"))).length;
  await page.click(button);
  await until(() => fs.existsSync(file));
  assert.ok(fs.existsSync(file), `${file} not written`);
  // The file can be on disk before its toast shows: wait for a toast after `start`.
  const later = async () => (await page.evaluate(() => JSON.parse(sessionStorage.getItem("e2e-toasts") ?? "[]"))).slice(start);
  let seen = [];
  await until(async () => (seen = await later()).some((t) => t.startsWith(toast)));
  assert.ok(seen.some((t) => t.startsWith(toast)), JSON.stringify(seen));
  return file;
}

const pdfText = (file) => execFileSync("pdftotext", ["-layout", file, "-"], { encoding: "utf8" });

async function workbook(file) {
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.readFile(file);
  return wb;
}

const digits = (text) => Number((text ?? "").replace(/[^\d]/g, ""));

test("the owner's dashboard: cards, the team's activity of this month, cash and chart", async () => {
  const page = await ownerPage();
  await page.waitForSelector("[data-testid='team-activity'] table");
  assert.equal(await page.getAttribute("[data-testid='team-activity'] button:has-text('Bulan ini')", "aria-pressed"), "true");
  const activity = await page.textContent("[data-testid='team-activity'] table");
  for (const nama of ["Pemilik Usaha", "Admin Kantor", "Staf Timbangan"]) assert.match(activity, new RegExp(nama));
  // The demo deliveries of the last days: five at the weighbridge, two by the office, one by the owner.
  const staf = await page.locator("[data-testid='team-activity'] tr", { hasText: "Staf Timbangan" }).textContent();
  assert.match(staf, /staff/);
  await page.waitForSelector("[data-testid='stat-Saldo Kas'] :text('Total seluruh kas')");
  await page.waitForSelector("[data-testid='weekly-chart'] svg");
  // The insights are a read of their own: their figures follow the cards.
  await page.waitForSelector("[data-testid='insight-BA Perlu Tindakan']:has-text('ada selisih')");
  // Each insight leads to its screen.
  for (const card of ["Potensi Salah Bayar", "BA Perlu Tindakan", "Piutang Outstanding"])
    assert.equal(await page.isEnabled(`[data-testid='insight-${card}']`), true, card);
  const paint = await page.evaluate(() => {
    const a = performance.getEntriesByName("dashboard-answer").at(-1);
    const p = performance.getEntriesByName("dashboard-cards-painted").at(-1);
    return a && p ? p.startTime - a.startTime : null;
  });
  console.log(`[e2e] dashboard cards painted ${paint?.toFixed(1)} ms after the answer`);
  await shot(page, "dashboard-owner");
  await page.locator("text=Aksi Cepat").scrollIntoViewIfNeeded();
  await shot(page, "dashboard-owner-bottom");

  await page.click("[data-testid='team-activity'] button:has-text('Hari ini')");
  assert.equal(await page.getAttribute("[data-testid='team-activity'] button:has-text('Hari ini')", "aria-pressed"), "true");
});

test("an admin's dashboard asks nothing of the team's activity", async () => {
  const asked = [];
  const { context, page } = await signedInAs("admin", {
    arrange: (p) => p.on("request", (r) => r.url().includes("/reports/user-activity") && asked.push(r.url())),
  });
  await page.waitForSelector("[data-testid='headline-cards'] :text('Reflas Hari Ini')");
  await page.waitForFunction(() => document.querySelectorAll("[data-testid^='insight-'] [data-slot='skeleton']").length === 0);
  assert.equal(await page.locator("[data-testid='team-activity']").count(), 0);
  await page.waitForSelector("h1:has-text('Admin Kantor 👋')");
  assert.deepEqual(asked, []);
  await shot(page, "dashboard-admin", { fullPage: true });
  await context.close();
});

test("the purchase report from the server and its exports", async () => {
  const page = await ownerPage();
  const answered = page.waitForResponse((r) => r.url().includes("/reports/reflas-nota?") && r.status() === 200);
  await goTo(page, "/laporan/pembelian-tbs");
  await answered;
  await page.waitForSelector("[data-testid='tile-reflas']");
  assert.equal(await page.getAttribute("button:has-text('30 hari')", "aria-pressed"), "true");
  const reflas = await page.textContent("[data-testid='tile-reflas']");
  const count = digits((await page.locator("[data-testid='tile-reflas'] .text-xl").textContent()) ?? "");
  assert.ok(count >= 8, reflas);
  await page.waitForSelector("[data-testid='detail-reflas'] :text('entri di periode terpilih')");
  await page.fill("[data-testid='detail-reflas'] input", "tidak-ada-yang-cocok");
  await page.waitForSelector("text=Tidak ada reflas yang cocok dengan pencarian.");
  assert.match(await page.textContent("[data-testid='detail-reflas']"), /Menampilkan 0–0 dari 0 baris/);
  await page.fill("[data-testid='detail-reflas'] input", "");
  await shot(page, "laporan-pembelian-tbs", { fullPage: true });

  const xlsx = await exportTo(page, "button:has-text('Excel')", "xlsx", "Laporan Excel berhasil diunduh");
  const dialogs = (await control("/__test/state")).dialogs;
  assert.match(JSON.stringify(dialogs.at(-1)), /Laporan-Reflas-Nota-\d{8}-\d{8}\.xlsx/);
  const wb = await workbook(xlsx);
  assert.deepEqual(wb.worksheets.map((w) => w.name), ["Ringkasan", "Detail Reflas", "Detail Nota"]);
  assert.equal(wb.getWorksheet("Ringkasan").getCell("A1").text, "LAPORAN NOTA & REFLAS");
  assert.equal(wb.getWorksheet("Ringkasan").getCell("A5").text, "Total Reflas");
  assert.equal(wb.getWorksheet("Ringkasan").getCell("B5").value, count);
  assert.deepEqual(wb.getWorksheet("Detail Reflas").getRow(1).values.slice(1), ["No Reflas", "Tanggal", "Mill", "Relasi", "Netto (kg)", "Nilai Reflas", "Status"]);
  assert.equal(wb.getWorksheet("Detail Reflas").rowCount, count + 1);

  const pdf = pdfText(await exportTo(page, "button:has-text('PDF')", "pdf", "PDF berhasil disimpan"));
  assert.match(pdf, /LAPORAN NOTA & REFLAS/);
  assert.match(pdf, /Periode: \d{2} \S+ \d{4} – \d{2} \S+ \d{4}/);
  assert.match(pdf, new RegExp(`Total Reflas\\s+${count}`));
  assert.doesNotMatch(pdf, /Halaman/);
});

test("a long purchase report's PDF numbers its pages", async () => {
  const page = await ownerPage();
  await goTo(page, "/laporan/pembelian-tbs");
  await page.waitForSelector("[data-testid='tile-reflas']");
  // Sixty deliveries of a past month: the PDF runs over pages and numbers them.
  const many = Array.from({ length: 60 }, (_, i) => ({
    id: `e2e-long-${i}`,
    noReflas: `RF-LONG-${String(i).padStart(3, "0")}`,
    tanggalReflas: `2024-06-${String((i % 28) + 1).padStart(2, "0")}`,
    millId: "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c11",
    supplierId: "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b21",
    netto: 1000 + i,
    nilaiReflas: (1000 + i) * 2500,
    status: "belum_dinota",
  }));
  assert.equal((await standin.control({ action: "seed", resource: "reflas", records: many })).success, true);
  // Two nota numbers that differ only at their end.
  const notas = ["NT-20240615-RELASI-BARU-0001", "NT-20240615-RELASI-BARU-0002"].map((noNota, i) => ({
    id: `e2e-long-nota-${i}`,
    noNota,
    tanggalNota: "2024-06-15",
    supplierId: "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b21",
    totalNilaiReflas: 2_500_000,
    totalPotongan: 0,
    totalTerbayar: 0,
    status: "draft",
  }));
  assert.equal((await standin.control({ action: "seed", resource: "notas", records: notas })).success, true);
  await page.fill("#rn-from", "01/06/2024");
  await page.fill("#rn-to", "30/06/2024");
  await page.waitForSelector("[data-testid='detail-reflas'] :text('60 entri di periode terpilih')");
  assert.match(await page.textContent("[data-testid='detail-reflas']"), /Menampilkan 1–15 dari 60 baris/);
  const long = pdfText(await exportTo(page, "button:has-text('PDF')", "pdf", "PDF berhasil disimpan"));
  assert.match(long, /Halaman 1\/[2-9]/);
  assert.match(long, /Total Reflas\s+60/);
  // Every nota number prints whole: two notas never print alike.
  for (const { noNota } of notas) assert.ok(long.includes(noNota), `${noNota} is not printed whole`);
});

test("with the server stopped the purchase report comes from the local store", async () => {
  const page = await ownerPage();
  await goTo(page, "/laporan/reflas-nota");
  await page.waitForSelector("h1:has-text('Laporan Reflas & Nota')");
  await page.waitForSelector("[data-testid='tile-nota']");
  const online = await page.textContent("[data-testid='tile-reflas']");
  await standin.stop();
  try {
    // One day more at the front: a period not asked before, holding the same deliveries.
    const [day, month, year] = (await page.inputValue("#rn-from")).split("/").map(Number);
    const d = new Date(year, month - 1, day - 1, 12);
    const earlier = `${String(d.getDate()).padStart(2, "0")}/${String(d.getMonth() + 1).padStart(2, "0")}/${d.getFullYear()}`;
    await page.fill("#rn-from", earlier);
    await page.waitForFunction(() => !document.querySelector("[data-testid='laporan-loading']"));
    await page.waitForSelector("[data-testid='tile-reflas']");
    assert.equal(await page.textContent("[data-testid='tile-reflas']"), online);
    await shot(page, "laporan-reflas-nota-offline", { fullPage: true });
  } finally {
    await standin.start();
    await untilOnline(page);
  }
});

test("the profit per mill with its breakdown and exports; a user without the right lands on the dashboard", async () => {
  const page = await ownerPage();
  await goTo(page, "/laporan/laba");
  await page.waitForSelector("[data-testid='grand-total-laba']");
  await page.fill("#laba-from", "01/02/2025");
  await page.fill("#laba-to", "28/02/2025");
  await page.waitForSelector("[data-testid='laba-mill-row']:has-text('PKS Kandis Jaya')");
  assert.match(await page.textContent("[data-testid='grand-total-laba']"), /Periode: 01 Februari 2025 - 28 Februari 2025/);
  await page.click("[data-testid='laba-mill-row']:has-text('PKS Kandis Jaya')");
  await page.waitForSelector("text=Rincian per harga kontrak (2 harga)");
  assert.equal(await page.locator("[data-testid='laba-breakdown'] tbody tr").count(), 2);
  await shot(page, "laporan-laba", { fullPage: true });
  const grand = (await page.locator("[data-testid='grand-total-laba'] .text-3xl").textContent()).trim();

  const wb = await workbook(await exportTo(page, "button:has-text('Export Excel')", "xlsx", "Excel berhasil disimpan"));
  const ws = wb.getWorksheet("Laporan");
  assert.equal(ws.getCell("A1").text, "LAPORAN LABA PER MILL");
  assert.equal(ws.getCell("A4").text, "GRAND TOTAL LABA");
  assert.equal(ws.getCell("B4").value, digits(grand));
  assert.deepEqual(ws.getRow(7).values.slice(1), ["Mill", "Total Netto (kg)", "Harga Kontrak", "Harga Relasi", "Margin per kg", "Total Laba"]);
  assert.equal(ws.getCell("A8").text, "PKS-KDS - PKS Kandis Jaya");
  const pdf = pdfText(await exportTo(page, "button:has-text('Export PDF')", "pdf", "PDF berhasil disimpan"));
  assert.match(pdf, /LAPORAN LABA PER MILL/);
  assert.match(pdf, /Periode: 01 Februari 2025 - 28 Februari 2025/);
  assert.ok(pdf.replace(/\s+/g, " ").includes(grand.replace(/\s+/g, " ")), pdf);

  const staff = await signedInAs("staff");
  await goTo(staff.page, "/laporan/laba");
  await staff.page.waitForFunction(() => location.pathname === "/");
  assert.equal(await staff.page.locator("text=Laporan Laba per Mill").count(), 0);
  await staff.context.close();
});

test("the supplier credit report, its status filter and exports", async () => {
  const page = await ownerPage();
  await goTo(page, "/laporan/kredit");
  await page.waitForSelector("[data-testid='kredit-supplier']");
  assert.match(await page.textContent("[data-testid='grand-total-piutang']"), /Rp\s4\.700\.000/);
  await shot(page, "laporan-kredit", { fullPage: true });
  await page.click("button[aria-label='Status']");
  await page.click("[role=option]:has-text('Lunas')");
  await page.waitForSelector("[data-testid='kredit-supplier'] [data-slot='badge']:text-is('Aktif')", { state: "detached" });
  await page.click("button[aria-label='Status']");
  await page.click("[role=option]:has-text('Semua Status')");
  await page.waitForSelector("[data-testid='kredit-supplier'] :text('Aktif')");

  const wb = await workbook(await exportTo(page, "button:has-text('Export Excel')", "xlsx", "Excel berhasil disimpan"));
  const ws = wb.getWorksheet("Laporan");
  assert.equal(ws.getCell("A1").text, "LAPORAN KREDIT SUPPLIER");
  assert.equal(ws.getCell("A3").text, "GRAND TOTAL PIUTANG");
  assert.equal(ws.getCell("B3").value, 4_700_000);
  assert.deepEqual(ws.getRow(6).values.slice(1), ["Relasi", "Tanggal Kredit", "Jenis Kredit", "Nilai Awal", "Terpotong", "Sisa", "Status"]);
  const pdf = pdfText(await exportTo(page, "button:has-text('Export PDF')", "pdf", "PDF berhasil disimpan"));
  assert.match(pdf, /LAPORAN KREDIT SUPPLIER/);
  assert.match(pdf, /Rp\s4\.700\.000/);
  assert.match(pdf, /Dicetak pada: \d{2} \S+ \d{4} \d{2}:\d{2}/);
});
