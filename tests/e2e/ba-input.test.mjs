// The berita acara input against the stand-in: a weighbridge workbook imported (.xlsx written by
// exceljs and the same rows as .xls written by xlsx), a paste of columns, the company with one
// mill, the save landing on the reconciliation route, and the duplicate dialog.
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import path from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";

import { goTo, invokeOk, launch, settled, shot, signedIn, until, waitForToast, toasts } from "./harness.mjs";

const req = createRequire(path.join(path.dirname(fileURLToPath(import.meta.url)), "../../ui/package.json"));
const ExcelJS = req("exceljs");
const XLSX = req("xlsx");

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const PT_ONE_MILL = "PT Agro Lestari Nusantara";
const PT_ONE_MILL_ID = "5b0c2f9e-1d3a-4c7e-9a41-0f6d2e8b7a02";
const HEADER = ["NO", "TANGGAL", "DRIVER", "NO REGISTER", "NO POL", "NETTO"];
// Weighings of 3, 4 and 5 February 2025, then the sum rows a weighbridge prints.
const ROWS = [
  [1, 45691, "Budi", "RF-E2E-001", "BM 1001 AB", 6120],
  [2, 45692, "Andi", "RF-E2E-002", "BM 1002 AB", "7.350"],
  [3, 45693, "Sari", "RF-E2E-003", "BM 1003 AB", 6000],
  ["Sub-Total", null, null, null, null, 19470],
  ["TOTAL", null, null, null, null, 19470],
  ["Grand Total", null, null, null, null, 19470],
];
const TITLE = [["PT PKS DURI RAYA"], ["Laporan Timbangan Februari 2025"], []];

async function xlsxFixture() {
  const wb = new ExcelJS.Workbook();
  const ws = wb.addWorksheet("Timbangan");
  for (const r of TITLE) ws.addRow(r);
  ws.addRow(HEADER);
  for (const r of ROWS) ws.addRow(r);
  ws.getColumn(2).numFmt = "dd/mm/yyyy";
  wb.addWorksheet("Catatan").addRow(["tidak ada data"]);
  return Buffer.from(await wb.xlsx.writeBuffer());
}

function xlsFixture() {
  const ws = XLSX.utils.aoa_to_sheet([...TITLE, HEADER, ...ROWS]);
  for (const r of [5, 6, 7]) ws[`B${r}`].z = "dd/mm/yyyy";
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, ws, "Timbangan");
  return Buffer.from(XLSX.write(wb, { type: "buffer", bookType: "biff8" }));
}

const XLSX_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

async function openInput(page) {
  await goTo(page, "/berita-acara/input");
  await page.waitForSelector("[data-testid='input-ba-page']");
}

async function chooseCompany(page, name) {
  await page.locator("[data-testid='ba-header'] button[role=combobox]").first().click();
  await page.click(`[role=option]:has-text('${name}')`);
}

const itemRows = (page) =>
  page.$$eval("[data-testid='ba-item-row']", (trs) =>
    trs.map((tr) => [...tr.querySelectorAll("input")].map((i) => i.value)),
  );

test("a weighbridge workbook is imported from .xlsx and .xls alike; a company with one mill brings its mill and rates", async () => {
  const { context, page } = await signedIn(browser, { username: "owner" });
  await openInput(page);
  assert.match(await page.textContent("[data-testid='ba-items-empty']"), /Belum ada item\. Pakai Import Excel \/ Input Cepat di atas, atau klik "Tambah Item"\./);

  // A typed rate gives way to the mill's (the defaults while no rate can be read).
  await page.fill("#ba-ppn", "12");
  await chooseCompany(page, PT_ONE_MILL);
  await page.waitForSelector("button[role=combobox]:has-text('PKS-DRI — PKS Duri Raya')");
  await page.waitForFunction(() => document.querySelector("#ba-ppn")?.value === "11");
  assert.equal(await page.inputValue("#ba-pph"), "0.25");
  await shot(page, "ba-input-header");

  // Another type of file, with the same failure text as an unreadable one; nothing changes.
  await page.setInputFiles("#ba-excel-file", { name: "timbangan.csv", mimeType: "text/csv", buffer: Buffer.from("NO;NETTO\n1;100\n") });
  assert.ok((await waitForToast(page, "Excel tidak terbaca, silakan gunakan metode paste manual.")).ok, JSON.stringify(await toasts(page)));
  await page.setInputFiles("#ba-excel-file", { name: "rusak.xlsx", mimeType: XLSX_TYPE, buffer: Buffer.from("PK\u0003\u0004 bukan workbook") });
  const refused = async () => (await toasts(page)).filter((t) => t.includes("Excel tidak terbaca")).length;
  await until(async () => (await refused()) >= 2);
  assert.equal(await refused(), 2);
  assert.equal(await page.locator("[data-testid='ba-item-row']").count(), 0);

  await page.setInputFiles("#ba-excel-file", { name: "timbangan-feb.xlsx", mimeType: XLSX_TYPE, buffer: await xlsxFixture() });
  await page.waitForSelector("[data-testid='ba-preview'] tbody tr");
  assert.ok(await page.locator("button[role=combobox]:has-text('Baris 4 – NO | TANGGAL | DRIVER | NO REGISTER | NO POL | NETTO')").count());
  const mapped = await page.$$eval("[data-testid='ba-mapping'] button[role=combobox]", (b) => b.map((x) => x.textContent));
  assert.deepEqual(mapped, ["TANGGAL", "NO REGISTER", "DRIVER", "NO POL", "NETTO"]);
  assert.equal(await page.locator("[data-testid='ba-preview'] tbody tr").count(), 6);
  await page.locator("[data-testid='ba-mapping']").scrollIntoViewIfNeeded();
  await shot(page, "ba-input-excel");

  await page.click("button:has-text('Gunakan Data Excel')");
  assert.ok((await waitForToast(page, "Berhasil mengimport 3 item dari Excel.")).ok);
  const fromXlsx = await itemRows(page);
  assert.deepEqual(fromXlsx, [
    ["03/02/2025", "RF-E2E-001", "Budi", "BM 1001 AB", "6120"],
    ["04/02/2025", "RF-E2E-002", "Andi", "BM 1002 AB", "7350"],
    ["05/02/2025", "RF-E2E-003", "Sari", "BM 1003 AB", "6000"],
  ]);
  assert.match(await page.textContent("[data-testid='ba-footer']"), /3 item · total netto 19\.470 kg/);
  // No document was chosen: the workbook becomes it.
  assert.match(await page.textContent("[data-testid='ba-file-chosen']"), /timbangan-feb\.xlsx/);
  await page.locator("[data-testid='ba-items']").scrollIntoViewIfNeeded();
  await shot(page, "ba-input-items");

  await page.setInputFiles("#ba-excel-file", { name: "timbangan-feb.xls", mimeType: "application/vnd.ms-excel", buffer: xlsFixture() });
  await page.waitForSelector("[data-testid='ba-excel-import'] span:text-is('timbangan-feb.xls')");
  assert.match(await page.textContent("[data-testid='ba-excel-name']"), /^1 sheet$/);
  await page.click("button:has-text('Gunakan Data Excel')");
  const imported = async () => (await toasts(page)).filter((t) => t.startsWith("Berhasil mengimport 3 item dari Excel.")).length;
  await until(async () => (await imported()) >= 2);
  assert.equal(await imported(), 2);
  assert.deepEqual(await itemRows(page), fromXlsx);
  assert.match(await page.textContent("[data-testid='ba-file-chosen']"), /timbangan-feb\.xlsx/, "a chosen document stays");

  // Five numbers and four nettos: five items, the last refused on saving.
  await page.click("[role=tab]:has-text('Input Cepat')");
  await page.fill("#ba-paste-noReflas", "RF-P-1\nRF-P-2\nRF-P-3\nRF-P-4\nRF-P-5");
  await page.fill("#ba-paste-netto", "1.000\n2000\n3,000\n4000");
  await page.fill("#ba-paste-tanggalTimbang", "04/02/2026\n05/02/2026");
  await page.click("button:has-text('Terapkan Paste')");
  assert.ok((await waitForToast(page, "5 item berhasil ditambahkan")).ok);
  const pasted = await itemRows(page);
  assert.deepEqual(
    pasted.map((r) => [r[1], r[4]]),
    [
      ["RF-P-1", "1000"],
      ["RF-P-2", "2000"],
      ["RF-P-3", "3000"],
      ["RF-P-4", "4000"],
      ["RF-P-5", "0"],
    ],
  );
  assert.deepEqual(
    pasted.slice(0, 2).map((r) => r[0]),
    ["04/02/2026", "05/02/2026"],
  );
  await page.click("button:has-text('Simpan Berita Acara')");
  await page.waitForSelector("[data-testid='ba-item-netto-error']:has-text('Netto harus lebih dari 0')");
  assert.equal(await page.locator("[data-testid='ba-item-netto-error']").count(), 1);
  await page.locator("[data-testid='ba-item-netto-error']").scrollIntoViewIfNeeded();
  await shot(page, "ba-input-paste");
  await context.close();
});

test("a saved BA opens its reconciliation; the same company, mill and period again asks first", async () => {
  const { context, page } = await signedIn(browser, { username: "owner" });
  const count = async () => (await invokeOk(page, "get_berita_acaras", { filters: { ptId: PT_ONE_MILL_ID } })).length;

  const enter = async (numbers) => {
    await openInput(page);
    await chooseCompany(page, PT_ONE_MILL);
    await page.waitForSelector("button[role=combobox]:has-text('PKS-DRI — PKS Duri Raya')");
    await page.setInputFiles("#ba-file", { name: "ba-duri.xlsx", mimeType: XLSX_TYPE, buffer: await xlsxFixture() });
    await page.click("[role=tab]:has-text('Input Cepat')");
    await page.fill("#ba-paste-noReflas", numbers.join("\n"));
    await page.fill("#ba-paste-netto", "5100\n4800");
    await page.click("button:has-text('Terapkan Paste')");
    await page.waitForFunction(() => document.querySelectorAll("[data-testid='ba-item-row']").length === 2);
  };

  const before = await count();
  await enter(["RF-S-1", "RF-S-2"]);
  await page.click("button:has-text('Simpan Berita Acara')");
  await page.waitForURL(/\/berita-acara\/rekonsiliasi\/[0-9a-f-]{36}$/);
  const id = decodeURIComponent(new URL(page.url()).pathname.split("/").pop());
  const [saved] = await invokeOk(page, "get_berita_acaras", { id, filters: null });
  assert.equal(saved.ptId, PT_ONE_MILL_ID);
  assert.equal(saved.totalReflas, 2);
  assert.equal(saved.totalNetto, 9900);
  assert.match(saved.fileBa ?? "", /^\/uploads\//);
  assert.equal(await count(), before + 1);

  // The same again: the dialog names the first; "Batal" stores nothing.
  await enter(["RF-S-3", "RF-S-4"]);
  await page.click("button:has-text('Simpan Berita Acara')");
  const dialog = page.locator("[role=alertdialog]");
  await dialog.waitFor();
  assert.match(await dialog.textContent(), /BA Duplikat Terdeteksi/);
  assert.match(
    await dialog.textContent(),
    /BA dengan periode dan Mill yang sama sudah pernah di-input oleh .+ pada \d\d \w{3} \d{4} \d\d:\d\d \(2 reflas\)\. Yakin ingin tetap menyimpan\?/,
  );
  await settled(page);
  await shot(page, "ba-input-duplicate");
  await dialog.locator("button:has-text('Batal')").click();
  await dialog.waitFor({ state: "detached" });
  assert.equal(await count(), before + 1);
  assert.ok(page.url().endsWith("/berita-acara/input"));

  await page.click("button:has-text('Simpan Berita Acara')");
  await dialog.waitFor();
  await dialog.locator("button:has-text('Tetap Simpan')").click();
  await page.waitForURL(/\/berita-acara\/rekonsiliasi\/[0-9a-f-]{36}$/);
  assert.notEqual(decodeURIComponent(new URL(page.url()).pathname.split("/").pop()), id);
  assert.equal(await count(), before + 2);

  // Both are in the list.
  await goTo(page, "/berita-acara/rekonsiliasi");
  await page.waitForSelector("[data-testid='ba-table'] tbody tr td:nth-child(2) button");
  await page.fill("#ba-search", id);
  await page.waitForSelector(`[data-testid='ba-table'] button:text-is('${id.slice(0, 8)}')`);
  await context.close();
});

test("a user who may save a BA but not reconcile it is told once, and no reconciliation is started", async () => {
  const { context, page } = await signedIn(browser, { username: "admin" });
  const logs = [];
  page.on("console", (m) => logs.push(m.text()));
  const waiting = async () => (await invokeOk(page, "get_berita_acaras", { filters: { ptId: PT_ONE_MILL_ID } })).filter((b) => b.statusRekonsiliasi === "belum").length;
  const waitingBefore = await waiting();
  await openInput(page);
  await chooseCompany(page, PT_ONE_MILL);
  await page.waitForSelector("button[role=combobox]:has-text('PKS-DRI — PKS Duri Raya')");
  await page.setInputFiles("#ba-file", { name: "ba-admin.xlsx", mimeType: XLSX_TYPE, buffer: await xlsxFixture() });
  await page.click("[role=tab]:has-text('Input Cepat')");
  const numbers = [`RF-ADM-${Date.now()}-1`, `RF-ADM-${Date.now()}-2`];
  await page.fill("#ba-paste-noReflas", numbers.join("\n"));
  await page.fill("#ba-paste-netto", "5100\n4800");
  await page.click("button:has-text('Terapkan Paste')");
  await page.waitForFunction(() => document.querySelectorAll("[data-testid='ba-item-row']").length === 2);
  const toastsBefore = (await toasts(page)).length;
  await page.click("button:has-text('Simpan Berita Acara')");
  // A BA of the same company, mill and period from an earlier test is asked about first.
  const told = page.locator("[data-sonner-toast]:has-text('Rekonsiliasi otomatis tidak dijalankan')");
  const duplicate = page.locator("[role=alertdialog] button:has-text('Tetap Simpan')");
  await told.or(duplicate).first().waitFor();
  if (await duplicate.isVisible()) await duplicate.click();
  await told.waitFor();

  // The form starts again on the input screen; the BA is stored, not reconciled.
  await page.waitForSelector("[data-testid='ba-items-empty']");
  assert.ok(page.url().endsWith("/berita-acara/input"), page.url());
  assert.equal(await waiting(), waitingBefore + 1);
  await settled(page);
  await shot(page, "ba-input-without-reconcile-right");
  // The save's success, then one calm notice: no refusal, no error toast.
  const seen = (await toasts(page)).slice(toastsBefore);
  assert.equal(seen.length, 2, seen.join("\n"));
  assert.equal(seen[0], "Berita acara berhasil disimpan");
  assert.match(seen[1], /^Rekonsiliasi otomatis tidak dijalankan: Anda tidak memiliki hak akses rekonsiliasi BA \(ba:reconcile\)\./);
  assert.equal(await page.locator("[role=alertdialog], [role=dialog]").count(), 0, "no dialog");
  assert.ok(!logs.some((l) => l.startsWith("[MUTATION-CACHE]")), logs.join("\n"));
  await context.close();
});
