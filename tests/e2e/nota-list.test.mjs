// The nota list, the nota detail window and the correction dialog against the stand-in: notas
// made by one demo user and approved by the two others, the list's filters and row actions, the
// filters coming back after a restart of the browser, a live refresh on the server's message,
// a correction with its audit history, and the deletion of a draft.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import {
  chromium,
  control,
  pricesForToday,
  demoPassword,
  goTo,
  invokeOk,
  launch,
  localToday,
  openWindow,
  shot,
  signedIn,
  signInToLayout,
  startSecondProgram,
  toasts,
  until,
} from "./harness.mjs";

const ExcelJS = createRequire(path.join(path.dirname(fileURLToPath(import.meta.url)), "../../ui/package.json"))("exceljs");
// A supplier of the demo business with no deliveries of its own: every delivery here is new.
const SUPPLIER = "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b23";
const MILL = "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c11";
const PNG = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
const ARGS = ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update"];

let browser;
const made = {};
const run = Date.now().toString(36).toUpperCase();

async function waitToast(page, text) {
  await page.waitForFunction((t) => JSON.parse(sessionStorage.getItem("e2e-toasts") ?? "[]").some((x) => x.includes(t)), text);
}

// A draft of new deliveries, priced by the server's table for today.
async function createNota(page, brutos) {
  await pricesForToday();
  const reflasBaru = brutos.map((bruto, i) => ({
    tanggalReflas: localToday(),
    millId: MILL,
    noReflas: `RF-E2E-${run}-${Object.keys(made).length}${i}`,
    supir: "Joko",
    bruto,
    gradingPersen: 2,
    existingFotoReflasPath: "/uploads/demo-reflas.jpg",
  }));
  return invokeOk(page, "create_nota", { args: { tanggalNota: localToday(), supplierId: SUPPLIER, reflasBaru } });
}

const login = (page, username) => invokeOk(page, "login", { username, password: demoPassword });

const rows = (page) => page.$$eval("[data-testid='list-table'] tbody tr", (trs) => trs.map((tr) => tr.textContent));
const rowOf = (page, noNota) => page.locator("[data-testid='list-table'] tbody tr", { hasText: noNota });

before(async () => {
  browser = await launch();
  // The notas of this file: staff makes them, the owner and the admin approve one.
  const context = await browser.newContext();
  const page = await openWindow(context, "main", "/login");
  await page.waitForSelector("#username");
  await login(page, "staff");
  made.ready = await createNota(page, [3000, 2500]);
  made.draft = await createNota(page, [1800]);
  await login(page, "owner");
  await invokeOk(page, "approve_nota", { notaId: made.ready.id, userId: "ignored", catatan: null });
  await login(page, "admin");
  const approved = await invokeOk(page, "approve_nota", { notaId: made.ready.id, userId: "ignored", catatan: "oke" });
  assert.equal(approved.status, "siap_bayar");
  await context.close();
});
after(async () => {
  await browser?.close();
});

test("the list shows this month's notas with their states, offers actions by status and deletes a draft", async () => {
  const { context, page } = await signedIn(browser, { route: "/nota", viewport: { width: 1500, height: 950 } });
  await page.waitForSelector(`text=${made.ready.noNota}`);

  // The default range: the first of this month up to today.
  const shown = await page.$$eval("[data-testid='nota-filters'] input", (b) => b.map((x) => x.value));
  const now = new Date();
  const mm = String(now.getMonth() + 1).padStart(2, "0");
  assert.ok(shown.includes(`01/${mm}/${now.getFullYear()}`), `date fields: ${shown}`);

  const ready = await rowOf(page, made.ready.noNota).textContent();
  assert.match(ready, /Siap Bayar/);
  assert.match(ready, /Belum print/);
  assert.match(ready, /Belum ada foto/);
  assert.match(ready, /Hendra Gunawan/);
  const draft = await rowOf(page, made.draft.noNota).textContent();
  assert.match(draft, /Menunggu Approval/);
  assert.match(draft, /—/);
  await shot(page, "nota-list");

  // The export: every nota of the filters, one sheet laid out as the report.
  const file = path.join(path.dirname(process.env.CVV_HOME), `nota-list-${run}.xlsx`);
  await control("/__test/dialog", { answer: file });
  await page.click("button:has-text('Export Excel')");
  await waitToast(page, "data nota ke Excel");
  const state0 = await control("/__test/state");
  assert.match(JSON.stringify(state0.dialogs.at(-1)), /Export_Nota_\d{8}_\d{6}\.xlsx/);
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.readFile(file);
  const ws = wb.getWorksheet("Daftar Nota");
  assert.equal(ws.getCell("A1").text, "LAPORAN DAFTAR NOTA");
  assert.match(ws.getCell("A2").text, /^Periode: 01 \S+ \d{4} - \d{2} \S+ \d{4}$/);
  assert.equal(ws.getCell("A4").text, "No");
  assert.equal(ws.getCell("L4").text, "Input By");
  const lines = [];
  ws.eachRow((row, n) => n > 4 && lines.push(row.values.slice(1)));
  const mine = lines.find((l) => l[1] === made.ready.noNota);
  assert.ok(mine, JSON.stringify(lines));
  assert.deepEqual([mine[3], mine[4], mine[10], mine[11]], ["Hendra Gunawan", 2, "Siap Bayar", "Staf Timbangan"]);
  assert.equal(lines.find((l) => l[1] === made.draft.noNota)[10], "Draft");
  assert.equal(ws.views[0].ySplit, 3);
  fs.rmSync(file);

  // Actions follow the status: payment on the approved nota, deletion on the draft.
  await rowOf(page, made.ready.noNota).click({ button: "right" });
  assert.deepEqual(await page.$$eval("[role=menuitem]", (b) => b.map((x) => x.textContent)), ["Detail", "Tambah Pembayaran"]);
  await page.click("[role=menuitem]:has-text('Detail')");
  // The window is created by a call the click starts: wait for it rather than race it.
  const label = `nota-detail-${made.ready.noNota.replace(/[^A-Za-z0-9_-]/g, "_")}`;
  let state;
  await until(async () => (state = await control("/__test/state")).windows.includes(label));
  assert.ok(state.windows.includes(label), JSON.stringify(state.windows));

  await rowOf(page, made.draft.noNota).click({ button: "right" });
  assert.deepEqual(await page.$$eval("[role=menuitem]", (b) => b.map((x) => x.textContent)), ["Detail", "Hapus"]);
  await page.click("[role=menuitem]:has-text('Hapus')");
  await page.waitForSelector("text=Hapus Nota?");
  assert.match(await page.textContent("[role=alertdialog]"), new RegExp(`Nota ${made.draft.noNota} akan dihapus \\(soft delete\\)`));
  await page.click("[role=alertdialog] button:has-text('Hapus')");
  await waitToast(page, "Nota berhasil dihapus (soft delete)");
  await page.waitForFunction((no) => ![...document.querySelectorAll("[data-testid='list-table'] tbody tr")].some((tr) => tr.textContent.includes(no)), made.draft.noNota);

  // Another user's nota, made on another device, reaches this list through the server's message,
  // without a reload.
  const other = await signedIn(browser, { username: "staff", program: await startSecondProgram("nota-list-staff") });
  const fresh = await createNota(other.page, [2100]);
  await other.context.close();
  // The message as the server sends it, should the live channel not have brought it yet.
  await invokeOk(page, "plugin:event|emit", { event: "websocket:message", payload: { type: "nota:created", data: { nota_id: fresh.id } } });
  await page.waitForSelector(`text=${fresh.noNota}`);
  await context.close();
});

test("the list's filters narrow the rows and come back after the browser restarts", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "cvv-nota-filters-"));
  const open = () => chromium.launchPersistentContext(dir, { executablePath: "/usr/bin/chromium", args: ARGS, viewport: { width: 1500, height: 950 } });
  try {
    let context = await open();
    let page = await openWindow(context, "main", "/login");
    await signInToLayout(page);
    await goTo(page, "/nota");
    await page.waitForSelector(`text=${made.ready.noNota}`);
    await page.fill("#nota-search", made.ready.noNota);
    await page.click("[data-testid='nota-filters'] button:has-text('Semua Status')");
    await page.click("[role=option]:has-text('Siap Bayar')");
    await page.waitForFunction(() => document.querySelectorAll("[data-testid='list-table'] tbody tr").length === 1);
    assert.match((await rows(page))[0], new RegExp(made.ready.noNota));
    // Nothing of this search is a draft.
    await page.click("[data-testid='nota-filters'] button:has-text('Siap Bayar')");
    await page.click("[role=option]:has-text('Menunggu Approval')");
    await page.waitForSelector("text=Tidak ada data.");
    await page.click("[data-testid='nota-filters'] button:has-text('Menunggu Approval')");
    await page.click("[role=option]:has-text('Siap Bayar')");
    await page.waitForFunction(() => document.querySelectorAll("[data-testid='list-table'] tbody tr").length === 1);
    await context.close();

    context = await open();
    page = await openWindow(context, "main", "/nota");
    await page.waitForSelector("[data-testid='nota-filters']").catch(async (e) => {
      await shot(page, "debug-restart");
      console.log("[nota-list] after the restart the page is at", page.url());
      throw e;
    });
    assert.equal(await page.inputValue("#nota-search"), made.ready.noNota);
    assert.ok(await page.$("[data-testid='nota-filters'] button:has-text('Siap Bayar')"));
    await page.waitForSelector(`[data-testid='list-table'] >> text=${made.ready.noNota}`);
    assert.equal((await rows(page)).length, 1);
    await page.click("button:has-text('Reset Filter')");
    await page.waitForFunction(() => localStorage.getItem("nota-filters") === null);
    assert.equal(await page.inputValue("#nota-search"), "");
    await context.close();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test("the detail window shows the nota in full, and a correction removes an item with its audit entry", async () => {
  const { context, page: main } = await signedIn(browser, { viewport: { width: 1280, height: 900 } });
  // A first payment, so the nota is partly paid and its history has an entry with a proof.
  const paid = await invokeOk(main, "verify_pembayaran", {
    notaId: made.ready.id,
    jumlahBayar: 1000000,
    metodeBayar: "cash",
    tanggalBayar: localToday(),
    buktiFotoBase64: PNG,
  });
  assert.equal(paid.newStatus, "sebagian");
  const label = `nota-detail-${made.ready.noNota.replace(/[^A-Za-z0-9_-]/g, "_")}`;
  const page = await openWindow(context, label, `/nota/detail?notaId=${encodeURIComponent(made.ready.id)}&standalone=1`);
  await page.waitForSelector(`text=Detail Nota - ${made.ready.noNota}`);
  assert.equal(await page.$("[data-testid='app-sidebar']"), null);
  for (const t of ["Informasi Nota", "Koreksi", "Export / Print", "Verifikasi Pembayaran", "Daftar Reflas (2)", "Riwayat Verifikasi Pembayaran (1)", "✓ Terverifikasi", "Riwayat Approval", "Sebagian Terverifikasi"])
    assert.ok(await page.$(`text=${t}`), t);
  // Approved: no edit, and no removal outside a correction.
  assert.equal(await page.$("button:has-text('Edit')"), null);
  assert.equal(await page.$("[data-testid='nota-items'] button[title='Hapus item']"), null);
  assert.match(await page.textContent("body"), /Pemilik Usaha.*Approved/s);
  assert.match(await page.textContent("[data-testid='nota-totals']"), /Sisa Tagihan.*Rp/s);
  await shot(page, "nota-detail");

  await page.click("button:has-text('Koreksi')");
  await page.waitForSelector("text=Koreksi Nota");
  const before = await page.textContent("[data-testid='koreksi-totals']");
  await page.click("[data-testid='koreksi-items'] tbody tr:first-child button[title='Hapus dari nota (koreksi)']");
  await page.waitForSelector("text=Koreksi: Hapus item dari nota?");
  await page.fill("#koreksi-remove-note", "Salah masuk nota");
  await page.click("[role=alertdialog] button:has-text('Hapus (koreksi)')");
  await waitToast(page, "Item berhasil dihapus dari nota (koreksi tercatat untuk audit)");
  await page.waitForSelector("text=Minimal 1 item harus ada. Hapus item terakhir tidak diperbolehkan.");
  assert.ok(await page.$("[data-testid='koreksi-items'] button[title='Minimal 1 item'][disabled]"));
  const after = await page.textContent("[data-testid='koreksi-totals']");
  assert.notEqual(after, before);
  assert.match(after, /Selisih \(terbayar vs tagihan\):.*\(sisa tagihan\)/s);

  await page.click("button:has-text('Riwayat koreksi (audit)')");
  await page.waitForSelector("[data-testid='koreksi-history'] >> text=Hapus item");
  assert.match(await page.textContent("[data-testid='koreksi-history']"), /Pemilik Usaha/);
  await shot(page, "nota-koreksi");
  await page.click("[role=dialog] button:has-text('Tutup')");
  // The detail reads the corrected nota again.
  await page.waitForSelector("text=Daftar Reflas (1)");
  assert.deepEqual((await toasts(page)).filter((t) => /Gagal/.test(t)), []);
  await context.close();
});
