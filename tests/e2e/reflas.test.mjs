// The delivery screens against the stand-in: the day's grid (online, offline, a refused item, a
// nota made at once), the delivery list with its detail window and a deletion, and the invoice
// list with its dialog.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { goTo, invokeOk, launch, localToday, openWindow, shot, signedIn, standin, until, untilOffline, untilOnline, waitForToast } from "./harness.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// A 1x1 PNG.
const PNG = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
const KOPERASI = "Koperasi Tani Maju";

function recordCalls(page) {
  const calls = [];
  page.on("request", (r) => {
    if (!r.url().endsWith("/__ipc")) return;
    try {
      const body = JSON.parse(r.postData() ?? "{}");
      calls.push({ cmd: body.cmd, args: body.args });
    } catch {
      // not ours
    }
  });
  return calls;
}

const today = () => {
  const [y, m, d] = localToday().split("-");
  return `${d}/${m}/${y}`;
};

/** Types one delivery into grid row `i` and pastes its photo into the row. */
async function fillRow(page, i, { no, mill, bruto, grading }) {
  const row = page.locator("[data-testid='bulk-row']").nth(i);
  await row.locator(`[aria-label='Tanggal baris ${i + 1}']`).fill(today());
  await row.locator(`[aria-label='Supir baris ${i + 1}']`).fill("joko");
  await row.locator(`[aria-label='No Seri baris ${i + 1}']`).fill(no);
  const millCell = row.locator(`[aria-label='Mill baris ${i + 1}']`);
  await millCell.fill(mill);
  await page.click(`[role=option]:has-text('${mill}')`);
  await row.locator(`[aria-label='Bruto baris ${i + 1}']`).fill(String(bruto));
  if (grading !== undefined) await row.locator(`[aria-label='Grading baris ${i + 1}']`).fill(String(grading));
  await row.evaluate((el, png) => {
    const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
    const dt = new DataTransfer();
    dt.items.add(new File([bytes], "foto.png", { type: "image/png" }));
    el.querySelector("input").dispatchEvent(new ClipboardEvent("paste", { clipboardData: dt, bubbles: true, cancelable: true }));
  }, PNG);
  await row.locator("img").waitFor();
}

async function chooseSupplier(page, nama) {
  await page.click("button[role=combobox]:has-text('Pilih supplier...')");
  await page.click(`[role=option]:has-text('${nama}')`);
}

/** Waits until every given grid row shows its value (its price has arrived). */
async function untilValued(page, count) {
  for (let i = 0; i < count; i++)
    await page.locator("[data-testid='bulk-row']").nth(i).locator("[data-testid='bulk-jumlah']").filter({ hasNotText: /^-$/ }).waitFor();
}

const byNumber = async (page, search) => invokeOk(page, "get_reflas", { id: null, filters: { search, limit: 50 } });

test("three rows at two mills with pasted photos: two requests, saved, the grid reset, listed", async () => {
  const { context, page } = await signedIn(browser, { username: "owner", route: "/reflas/bulk-create" });
  const calls = recordCalls(page);
  const stamp = `E2E${Date.now() % 1_000_000}`;
  await page.waitForSelector("[data-testid='bulk-grid']");
  await chooseSupplier(page, KOPERASI);
  await fillRow(page, 0, { no: `${stamp}-A`, mill: "PKS-SMS", bruto: 1000 });
  await fillRow(page, 1, { no: `${stamp}-B`, mill: "PKS-KDS", bruto: 100, grading: 14.5 });
  await fillRow(page, 2, { no: `${stamp}-C`, mill: "PKS-SMS", bruto: 2000 });
  await untilValued(page, 3);
  const second = page.locator("[data-testid='bulk-row']").nth(1);
  assert.deepEqual(await second.locator("td.tabular-nums").allTextContents().then((t) => t.slice(0, 2)), ["15", "85"]);
  await shot(page, "reflas-bulk-grid");

  await page.click("button:has-text('Simpan Semua')");
  const done = await waitForToast(page, "3 reflas berhasil dibuat");
  assert.ok(done.ok, done.seen.join(" | "));
  const groups = calls.filter((c) => c.cmd === "save_reflas_bulk").map((c) => c.args.data);
  assert.equal(groups.length, 2);
  assert.deepEqual(groups.map((g) => g.items.map((i) => i.noReflas)), [[`${stamp}-A`, `${stamp}-C`], [`${stamp}-B`]]);
  assert.ok(groups.every((g) => g.items.every((i) => typeof i.fotoReflas === "string" && i.fotoReflas.startsWith("/"))));
  // The grid starts again: its first row is empty and the draft went with it.
  assert.equal(await page.inputValue("[aria-label='No Seri baris 1']"), "");

  const saved = await byNumber(page, stamp);
  assert.equal(saved.length, 3);
  assert.ok(saved.every((r) => r.supplierNama === KOPERASI && r.millNama && r.ptNama && r.status === "belum_dinota"));

  await goTo(page, "/reflas");
  await page.fill("#reflas-search", stamp);
  // Three rows, all of them this run's (the loading placeholders are three rows too).
  await page.waitForFunction((s) => {
    const rows = [...document.querySelectorAll("[data-testid='list-table'] tbody tr")];
    return rows.length === 3 && rows.every((r) => r.textContent.includes(s));
  }, stamp);
  await shot(page, "reflas-list");
  await context.close();
});

test("offline the rows are queued whole and reach the list once the server is back", async (t) => {
  const { context, page } = await signedIn(browser, { username: "owner", route: "/reflas/bulk-create" });
  const stamp = `OFF${Date.now() % 1_000_000}`;
  await page.waitForSelector("[data-testid='bulk-grid']");
  await chooseSupplier(page, KOPERASI);
  // The prices are read while online, so the grid has them from its page cache.
  await fillRow(page, 0, { no: `${stamp}-A`, mill: "PKS-SMS", bruto: 1000 });
  await fillRow(page, 1, { no: `${stamp}-B`, mill: "PKS-KDS", bruto: 1200 });
  await fillRow(page, 2, { no: `${stamp}-C`, mill: "PKS-KDS", bruto: 1300 });
  await untilValued(page, 3);
  await standin.stop();
  t.after(() => standin.start());
  assert.ok(await untilOffline(page));
  await page.click("button:has-text('Simpan Semua')");
  const queued = await waitForToast(page, "3 reflas tersimpan offline");
  assert.ok(queued.ok, queued.seen.join(" | "));
  await shot(page, "reflas-bulk-offline");

  await standin.start();
  assert.ok(await untilOnline(page));
  await invokeOk(page, "trigger_sync");
  const synced = await byNumber(page, stamp);
  assert.equal(synced.length, 3);
  assert.ok(synced.every((r) => typeof r.fotoReflas === "string" && !r.fotoReflas.startsWith("pending://")));
  await context.close();
});

test("an item the server refuses stays in the grid; the others are saved", async () => {
  const { context, page } = await signedIn(browser, { username: "owner", route: "/reflas/bulk-create" });
  const stamp = `REF${Date.now() % 1_000_000}`;
  await standin.control({ action: "sync_reject", noReflas: [`${stamp}-B`] });
  await page.waitForSelector("[data-testid='bulk-grid']");
  await chooseSupplier(page, KOPERASI);
  await fillRow(page, 0, { no: `${stamp}-A`, mill: "PKS-SMS", bruto: 900 });
  await fillRow(page, 1, { no: `${stamp}-B`, mill: "PKS-SMS", bruto: 950 });
  await untilValued(page, 2);
  await page.click("button:has-text('Simpan Semua')");
  const failed = await waitForToast(page, "1 gagal");
  assert.ok(failed.ok, failed.seen.join(" | "));
  assert.ok(failed.seen.some((s) => s.startsWith("1 reflas berhasil dibuat")));
  assert.ok(failed.seen.some((s) => s.includes(`${stamp}-B: Ditolak server`)));
  assert.equal(await page.inputValue("[aria-label='No Seri baris 2']"), `${stamp}-B`);
  await shot(page, "reflas-bulk-refused");
  assert.deepEqual((await byNumber(page, stamp)).map((r) => r.noReflas), [`${stamp}-A`]);
  await context.close();
});

test("Simpan & Buat Nota makes the nota of the new deliveries", async () => {
  const { context, page } = await signedIn(browser, { username: "owner", route: "/reflas/bulk-create" });
  const stamp = `NOT${Date.now() % 1_000_000}`;
  await page.waitForSelector("[data-testid='bulk-grid']");
  await chooseSupplier(page, KOPERASI);
  await fillRow(page, 0, { no: `${stamp}-A`, mill: "PKS-SMS", bruto: 1500 });
  await fillRow(page, 1, { no: `${stamp}-B`, mill: "PKS-SMS", bruto: 1600 });
  await untilValued(page, 2);
  await page.click("#bulk-with-nota");
  await page.click("button:has-text('Simpan & Buat Nota')");
  await page.waitForSelector("[data-testid='bulk-nota-dialog']");
  await shot(page, "reflas-bulk-nota-dialog");
  await page.click("button:has-text('Simpan Nota tanpa potongan')");
  const made = await waitForToast(page, "Nota ");
  assert.ok(made.ok && made.seen.some((s) => / berhasil dibuat dari 2 reflas/.test(s)), made.seen.join(" | "));
  const rows = await byNumber(page, stamp);
  assert.equal(rows.length, 2);
  assert.ok(rows.every((r) => r.status === "dalam_nota" && r.nota?.noNota));
  await context.close();
});

test("the list: the detail window with its photo, and a delivery without a nota deleted", async () => {
  const { context, page } = await signedIn(browser, { username: "owner", route: "/reflas/bulk-create" });
  const stamp = `DEL${Date.now() % 1_000_000}`;
  await page.waitForSelector("[data-testid='bulk-grid']");
  await chooseSupplier(page, KOPERASI);
  await fillRow(page, 0, { no: `${stamp}/1`, mill: "PKS-SMS", bruto: 700 });
  await untilValued(page, 1);
  await page.click("button:has-text('Simpan Semua')");
  assert.ok((await waitForToast(page, "1 reflas berhasil dibuat")).ok);
  const [r] = await byNumber(page, stamp);

  const detail = await openWindow(context, `reflas-detail-${stamp}_1`, `/reflas/detail?reflasId=${encodeURIComponent(r.id)}&standalone=1`);
  detail.on("console", (m) => m.type() === "error" && console.log("[detail]", m.text()));
  await detail.waitForSelector("text=Informasi lengkap reflas");
  await shot(detail, "reflas-detail");
  await detail.waitForSelector("[data-testid='reflas-photo'] img");
  assert.ok(await detail.isVisible(`text=${KOPERASI}`));
  const bad = await openWindow(context, "reflas-detail-x", `/reflas/detail?reflasId=${encodeURIComponent("a/".repeat(500))}&standalone=1`);
  await bad.waitForSelector("text=Reflas tidak ditemukan.");
  await bad.close();
  await detail.close();

  await goTo(page, "/reflas");
  await page.fill("#reflas-search", stamp);
  const row = page.locator("[data-testid='list-table'] tbody tr", { hasText: `${stamp}/1` });
  await row.waitFor();
  // The menu offers "Hapus" once the row is known to be without a nota; on a busy machine the
  // first menu can open before that, so it is opened again.
  const hapus = page.locator("[role=menuitem]:has-text('Hapus')");
  await until(async () => {
    if (await hapus.isVisible()) return true;
    await row.click({ button: "right" });
    await hapus.waitFor({ timeout: 3000 }).catch(() => page.keyboard.press("Escape"));
    return false;
  });
  await hapus.click();
  await page.click("[role=alertdialog] button:has-text('Hapus')");
  assert.ok((await waitForToast(page, "Reflas berhasil dihapus (soft delete)")).ok);
  assert.equal((await byNumber(page, stamp)).length, 0);
  await context.close();
});

test("the invoice list and its detail dialog", async () => {
  const { context, page } = await signedIn(browser, { username: "owner", route: "/invoice" });
  await page.waitForSelector("[data-testid='invoice-list-page']");
  const row = page.locator("[data-testid='list-table'] tbody tr", { hasText: "INV-SMS-0001" });
  await row.waitFor();
  await shot(page, "invoice-list");
  await row.click({ button: "right" });
  await page.click("[role=menuitem]:has-text('Detail')");
  await page.waitForSelector("[data-testid='invoice-detail-dialog'] >> text=Ringkasan Keuangan");
  assert.ok(await page.isVisible("text=Informasi lengkap invoice INV-SMS-0001"));
  await shot(page, "invoice-detail");
  await context.close();
});
