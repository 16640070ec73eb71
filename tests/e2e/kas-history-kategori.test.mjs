// The allocation history, the category pages and the cash book against the stand-in: the
// history pages by the server's meta and a filter goes back to page 1; the daily return takes
// yesterday's remainder once; an allocation category is created, edited and deleted, and once
// offline; a transaction category in use is not deleted and the toast says why; the cash book
// pages by the server's meta.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { goTo, invokeOk, launch, shot, signedIn as signedInWith, standin, untilOnline, waitForToast } from "./harness.mjs";

let browser;
const MANDAU = "6a1f3c2e-4b5d-4e8f-9a01-2b3c4d5e6f03";
const BBM = "6a1f3c2e-4b5d-4e8f-9a01-2b3c4d5e6f05";
const rp = (n) => `Rp\u00a0${new Intl.NumberFormat("id-ID").format(n)}`;
// The history's rows once the old allocations are seeded: four pages, the last of five rows.
const HISTORY_TOTAL = 35;
const HISTORY_PAGES = 4;
const signedIn = (opts = {}) => signedInWith(browser, { viewport: { width: 1400, height: 900 }, ...opts });

function daysAgo(n) {
  const d = new Date(Date.now() - n * 24 * 3600 * 1000);
  return d.toISOString().slice(0, 10);
}

before(async () => {
  browser = await launch();
  // Older allocations of BBM, each with something left and a cash-book amount, so both lists
  // have more than one page; none of yesterday, which the daily return would take.
  const { context, page } = await signedIn();
  const { meta } = await invokeOk(page, "get_transaksi_history", { filters: { page: 1, limit: 10 } });
  assert.ok(meta.total < HISTORY_TOTAL, `the demo's history holds ${meta.total} rows already`);
  const records = Array.from({ length: HISTORY_TOTAL - meta.total }, (_, i) => ({
    id: `5e0c1a2b-0000-4000-8000-${String(i).padStart(12, "0")}`,
    tanggal: `${daysAgo(10 + i)}T00:00:00Z`,
    jenis: "alokasi",
    kategoriAlokasiModalId: BBM,
    jumlah: 1_000_000,
    sisa: 250_000,
    debit: i % 2 === 0 ? 1_500_000 : 0,
    kredit: i % 2 === 0 ? 0 : 1_000_000,
    keterangan: `Alokasi lama ${i}`,
  }));
  const seeded = await standin.control({ action: "seed", resource: "kas/transaksi-history", records });
  assert.ok(seeded.success, JSON.stringify(seeded));
  await context.close();
});
after(async () => {
  await browser?.close();
});

async function open(page, route, title) {
  await goTo(page, route);
  await page.waitForSelector(`h1:has-text("${title}")`);
}

// Waits until a recorded toast holds the text.
async function toastHolding(page, text) {
  await page.waitForFunction((t) => JSON.parse(sessionStorage.getItem("e2e-toasts") ?? "[]").some((s) => s.includes(t)), text);
}

const pagerText = (page) => page.textContent("[data-testid='history-pager']");

// Tall enough for a page of ten rows and the pager in one screenshot.
const TALL = { viewport: { width: 1400, height: 1300 } };

test("the history pages by the server's meta; a kind chosen on page 3 asks for page 1", async () => {
  const { context, page } = await signedIn(TALL);
  await open(page, "/kas/history", "History Alokasi Modal");
  await page.waitForSelector("[data-testid='history-pager']");
  assert.match(await pagerText(page), new RegExp(`Menampilkan 10 dari ${HISTORY_TOTAL} transaksi`));
  assert.match(await pagerText(page), new RegExp(`Halaman 1 dari ${HISTORY_PAGES}`));
  assert.ok(await page.isDisabled("button:has-text('Previous')"));
  assert.equal(await page.locator("[data-testid='history-row']").count(), 10);
  const old = page.locator("[data-testid='history-row']", { hasText: "Alokasi lama" });
  await shot(page, "kas-history");

  for (let n = 2; n < HISTORY_PAGES; n++) {
    await page.click("button:has-text('Next')");
    await page.waitForSelector(`[data-testid='history-pager']:has-text('Halaman ${n} dari ${HISTORY_PAGES}')`);
  }
  await page.click("button:has-text('Next')");
  await page.waitForSelector(`[data-testid='history-pager']:has-text('Menampilkan 5 dari ${HISTORY_TOTAL} transaksi')`);
  assert.match(await pagerText(page), new RegExp(`Halaman ${HISTORY_PAGES} dari ${HISTORY_PAGES}`));
  await shot(page, "kas-history-page-3");
  assert.ok(await page.isDisabled("button:has-text('Next')"));

  const asked = page.waitForRequest((r) => r.url().endsWith("/__ipc") && JSON.parse(r.postData() ?? "{}").cmd === "get_transaksi_history" && JSON.parse(r.postData()).args.filters?.jenis === "alokasi");
  await page.click("[data-testid='history-jenis']");
  await page.click("[role=option]:has-text('Alokasi')");
  const { args } = JSON.parse((await asked).postData());
  assert.deepEqual(args.filters, { jenis: "alokasi", page: 1, limit: 10 });
  assert.match(await old.first().textContent(), /Rp\u00a01\.000\.000Rp\u00a0250\.00075\.0% terpakaiMasih Ada Sisa/);
  // The allocations fit on one page: no pager then, else it starts at page 1.
  const pager = page.locator("[data-testid='history-pager']");
  if ((await pager.count()) > 0) assert.match(await pager.textContent(), /Halaman 1 dari/);
  await page.waitForSelector("button:has-text('Clear')");
  for (const badge of await page.locator("[data-testid='history-row'] td:nth-child(2)").allTextContents()) assert.equal(badge, "Alokasi");

  // "Minimal Sisa" 0 sets no filter; "Clear" leaves only the paging.
  await page.fill("#history-sisa", "0");
  await page.click("button:has-text('Clear')");
  await page.waitForSelector(`[data-testid='history-pager']:has-text('Halaman 1 dari ${HISTORY_PAGES}')`);
  assert.equal(await page.locator("button:has-text('Clear')").count(), 0);
  await context.close();
});

test("Return Sisa Modal gives back yesterday's 12,500,000 once; a second run has nothing to return", async () => {
  const { context, page } = await signedIn();
  await open(page, "/kas/history", "History Alokasi Modal");
  await page.click("[data-testid='history-kategori']");
  await page.click("[role=option]:has-text('PERON SUNGAI MANDAU')");
  await page.click("[data-testid='history-jenis']");
  await page.click("[role=option]:has-text('Alokasi')");
  // The one allocation of the post once the list of both filters has come.
  await page.waitForFunction(() => {
    const rows = [...document.querySelectorAll("[data-testid='history-row']")];
    return rows.length === 1 && rows[0].textContent.includes("PERON SUNGAI MANDAU");
  });
  const row = page.locator("[data-testid='history-row']");
  assert.match(await row.textContent(), new RegExp(`${rp(30_000_000)}.*${rp(12_500_000)}58\\.3% terpakaiMasih Ada Sisa`));
  const total = await invokeOk(page, "get_total_sisa_modal");

  await page.click("button:has-text('Return Sisa Modal')");
  const dialog = page.locator("[role=alertdialog]", { hasText: "Apakah Anda yakin ingin melakukan return sisa modal secara manual?" });
  await dialog.evaluate((el) => Promise.all(el.getAnimations({ subtree: true }).map((a) => a.finished)));
  await shot(page, "kas-history-return-confirm");
  await page.click("button:has-text('Ya, Return Sisa')");
  assert.ok((await waitForToast(page, "Berhasil mengembalikan 1 sisa modal")).ok);
  await page.waitForSelector("[role=alertdialog]", { state: "detached" });
  await page.waitForFunction(() => document.querySelector("[data-testid='history-row']")?.textContent?.includes("Habis"));
  assert.match(await row.textContent(), new RegExp(`${rp(0)}100\\.0% terpakaiHabis`));
  assert.equal(await invokeOk(page, "get_total_sisa_modal"), total + 12_500_000, "the remainder is capital again");
  await shot(page, "kas-history-returned");

  await page.click("button:has-text('Return Sisa Modal')");
  await page.click("button:has-text('Ya, Return Sisa')");
  assert.ok((await waitForToast(page, "Tidak ada sisa modal yang perlu dikembalikan")).ok);
  await context.close();
});

const rowMenu = async (page, text, action) => {
  await page.locator("[data-testid='list-table'] tr", { hasText: text }).first().click({ button: "right" });
  await page.click(`[data-testid='row-menu'] >> text=${action}`);
};

test("a transaction category in use is not deleted and the toast says why; the form checks the code first", async () => {
  const { context, page } = await signedIn();
  await open(page, "/buku-kas/kategori", "Kategori");
  await page.click("[role=tab]:has-text('Transaksi')");
  await page.waitForSelector("[data-testid='list-table'] tr:has-text('BIAYA-GAJI')");
  await page.click("button:has-text('Tidak Aktif')");
  await page.waitForSelector("[data-testid='list-table'] >> text=Tidak ada data.");
  await page.click("button:has-text('Tidak Aktif')");
  await page.waitForSelector("[data-testid='list-table'] tr:has-text('HPP-TBS')");
  await shot(page, "kas-kategori-transaksi");

  await rowMenu(page, "BIAYA-GAJI", "Hapus");
  await page.click("[role=alertdialog] button:has-text('Hapus')");
  await toastHolding(page, "Kategori sedang dipakai transaksi");
  await page.click("[role=alertdialog] button:has-text('Batal')");
  await page.waitForSelector("[data-testid='list-table'] tr:has-text('BIAYA-GAJI')");

  const sent = [];
  page.on("request", (r) => r.url().endsWith("/__ipc") && JSON.parse(r.postData() ?? "{}").cmd === "save_kategori_transaksi" && sent.push(r));
  await page.click("button:has-text('Tambah Kategori')");
  for (const [kode, message] of [
    ["biaya-gaji", "Kode harus huruf besar, angka, atau tanda hubung"],
    ["A".repeat(21), "Kode maksimal 20 karakter"],
  ]) {
    await page.fill("#kt-kode", kode);
    await page.fill("#kt-nama", "Gaji Lagi");
    await page.click("button[type=submit]:has-text('Simpan')");
    await page.waitForSelector(`[data-testid='kt-kode-error']:has-text('${message}')`);
  }
  assert.equal(sent.length, 0, "nothing sent");
  await page.fill("#kt-kode", "BIAYA-GAJI");
  await page.click("button[type=submit]:has-text('Simpan')");
  await toastHolding(page, "Kode BIAYA-GAJI sudah dipakai");
  await page.fill("#kt-kode", "BIAYA-BENGKEL");
  await page.fill("#kt-nama", "Servis Kendaraan");
  await page.click("button[type=submit]:has-text('Simpan')");
  assert.ok((await waitForToast(page, "Kategori Transaksi berhasil ditambahkan")).ok);
  await page.waitForSelector("[data-testid='list-table'] tr:has-text('BIAYA-BENGKEL')");

  // Switched off, it is the only row under "Tidak Aktif".
  await rowMenu(page, "BIAYA-BENGKEL", "Edit");
  assert.ok(await page.isDisabled("#kt-kode"));
  await page.click("#kt-active");
  await page.click("button[type=submit]:has-text('Update')");
  assert.ok((await waitForToast(page, "Kategori Transaksi berhasil diupdate")).ok);
  await page.click("button:has-text('Tidak Aktif')");
  await page.waitForFunction(() => {
    const rows = [...document.querySelectorAll("[data-testid='list-table'] tbody tr")];
    return rows.length === 1 && rows[0].textContent.includes("BIAYA-BENGKEL") && rows[0].textContent.includes("Tidak Aktif");
  });
  await context.close();
});

test("the cash book pages by the server's meta", async () => {
  const { context, page } = await signedIn(TALL);
  // The cash book has no menu entry: the window reaches it from the cash summary.
  await open(page, "/buku-kas/ringkasan", "Ringkasan Buku Kas");
  await page.getByRole("button", { name: "Buku Kas", exact: true }).click();
  await page.waitForSelector("h1:text-is('Buku Kas')");
  const footer = "[data-testid='buku-kas-footer']";
  await page.waitForSelector(`${footer}:has-text('Menampilkan halaman 1 dari')`);
  const [, pages, total] = /halaman 1 dari (\d+) \(Total: (\d+) data\)/.exec(await page.textContent(footer)).map(Number);
  assert.ok(total > 10 && pages === Math.ceil(total / 10), `${pages} pages, ${total} entries`);
  assert.ok(await page.isDisabled(`${footer} button:has-text('Sebelumnya')`));
  assert.equal(await page.locator("[data-testid='buku-kas-row']").count(), 10);
  await shot(page, "kas-buku-kas");
  await page.click(`${footer} button:has-text('Selanjutnya')`);
  await page.waitForSelector(`${footer}:has-text('Menampilkan halaman 2 dari ${pages}')`);
  const seeded = page.locator("[data-testid='buku-kas-row']", { hasText: "Alokasi lama" });
  await seeded.first().waitFor();
  const cells = await seeded.first().locator("td").allTextContents();
  assert.ok(cells[4] === "-" || cells[5] === "-", cells.join(" | "));
  assert.ok(cells.includes(rp(1_500_000)) || cells.includes(rp(1_000_000)), cells.join(" | "));

  await page.fill("input[placeholder='Cari no bukti atau keterangan...']", "Alokasi lama 1");
  await page.waitForSelector(`${footer}:has-text('Menampilkan halaman 1 dari 1')`);
  await page.click("button:has-text('Reset Filter')");
  await page.waitForSelector(`${footer}:has-text('Menampilkan halaman 1 dari ${pages}')`);
  await context.close();
});

test("an allocation category is created, edited and deleted", async () => {
  const { context, page } = await signedIn();
  await open(page, "/kas/kategori-alokasi-modal", "Kategori Alokasi Modal");
  await page.waitForSelector("[data-testid='list-table'] tr:has-text('KAS VARLO')");
  assert.match(await page.textContent("[data-testid='list-footer']"), /Menampilkan 1 dari 1 halaman \(Total: 5 data\)/);

  await page.click("button:has-text('Tambah Kategori')");
  const kode = await page.inputValue("#kam-kode");
  assert.match(kode, /^KAM-\d{4}$/);
  assert.ok(await page.isDisabled("#kam-kode"));
  await page.click("button[type=submit]:has-text('Simpan')");
  await page.waitForSelector("[data-testid='kam-nama-error']:has-text('Nama harus diisi')");
  await page.fill("#kam-nama", "Solar Genset");
  await page.fill("#kam-keterangan", "x".repeat(256));
  await page.click("button[type=submit]:has-text('Simpan')");
  await page.waitForSelector("[data-testid='kam-keterangan-error']:has-text('Keterangan maksimal 255 karakter')");
  await page.fill("#kam-keterangan", "BBM genset & pompa");
  await shot(page, "kas-kategori-alokasi-modal-form");
  await page.click("button[type=submit]:has-text('Simpan')");
  assert.ok((await waitForToast(page, "Kategori Alokasi Modal berhasil ditambahkan")).ok);
  await page.waitForSelector("[data-testid='list-table'] tr:has-text('Solar Genset')");

  await rowMenu(page, "Solar Genset", "Edit");
  assert.equal(await page.inputValue("#kam-kode"), kode);
  await page.fill("#kam-nama", "Solar Genset Peron");
  await page.click("button[type=submit]:has-text('Update')");
  assert.ok((await waitForToast(page, "Kategori Alokasi Modal berhasil diupdate")).ok);
  await page.waitForSelector("[data-testid='list-table'] tr:has-text('Solar Genset Peron')");

  // A search holding "&" and "%" reaches the server whole.
  await page.fill("input[placeholder='Cari kode atau nama kategori...']", "genset & 100%");
  await page.waitForSelector("[data-testid='list-table'] >> text=Tidak ada data.");
  await page.fill("input[placeholder='Cari kode atau nama kategori...']", "");
  await page.waitForSelector("[data-testid='list-table'] tr:has-text('Solar Genset Peron')");

  await rowMenu(page, "Solar Genset Peron", "Hapus");
  await page.waitForSelector("[role=alertdialog]:has-text('Apakah Anda yakin ingin menghapus kategori Solar Genset Peron?')");
  await page.click("[role=alertdialog] button:has-text('Hapus')");
  assert.ok((await waitForToast(page, "Kategori Alokasi Modal berhasil dihapus")).ok);
  await page.waitForSelector("[data-testid='list-table'] tr:has-text('Solar Genset Peron')", { state: "detached" });
  await context.close();
});

// Last: it restarts the stand-in, which seeds a fresh demo business.
test("an allocation category created offline is kept on the device, shown, and sent once on reconnect", async () => {
  const { context, page } = await signedIn();
  await open(page, "/kas/kategori-alokasi-modal", "Kategori Alokasi Modal");
  await page.waitForSelector("[data-testid='list-table'] tr:has-text('KAS VARLO')");
  await standin.stop();
  try {
    // The server is gone: the save falls back to the device whether or not the header knows yet.
    await page.click("button:has-text('Tambah Kategori')");
    await page.fill("#kam-nama", "Kas Lapangan");
    await page.click("button[type=submit]:has-text('Simpan')");
    assert.ok((await waitForToast(page, "Kategori Alokasi Modal berhasil ditambahkan")).ok);
    await page.waitForSelector("[data-testid='list-table'] tr:has-text('Kas Lapangan')");
    await shot(page, "kas-kategori-alokasi-modal-offline");
    assert.ok((await invokeOk(page, "sync_queue_get_stats")).pending >= 1);
  } finally {
    await standin.start();
  }
  assert.ok(await untilOnline(page));
  await invokeOk(page, "trigger_sync");
  assert.equal((await invokeOk(page, "sync_queue_get_stats")).pending, 0);
  const online = await invokeOk(page, "get_kategori_alokasi_modal", { filters: { search: "Kas Lapangan", page: 1, limit: 10 } });
  assert.deepEqual(
    online.map((k) => k.nama),
    ["Kas Lapangan"],
    "the server holds it once",
  );
  await context.close();
});
