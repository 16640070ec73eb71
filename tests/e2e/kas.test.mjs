// The cash-book screens against the stand-in: a capital draw with a pasted proof raises the
// header's cash; a transfer beyond its source cannot be sent, one within moves both balances; a
// cash expense beyond the operational remainder is blocked while the same by transfer saves;
// offline nothing is sent or uploaded; the settings stop at a failed write; a closed day blocks
// the four forms and the nota payment.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import {
  control,
  pricesForToday,
  demoPassword,
  goTo,
  home,
  invokeIn,
  invokeOk,
  launch,
  localToday,
  origin,
  secret,
  shot,
  signedIn as signedInWith,
  standin,
  untilOnline,
  waitForToast,
} from "./harness.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const KAS_VARLO = "6a1f3c2e-4b5d-4e8f-9a01-2b3c4d5e6f01";
const OPERASIONAL = "6a1f3c2e-4b5d-4e8f-9a01-2b3c4d5e6f02";
const BBM = "6a1f3c2e-4b5d-4e8f-9a01-2b3c4d5e6f05";
const MILL = "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c11";
const SUPPLIER = "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b21";
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
  "base64",
);

const rp = (n) => `Rp\u00a0${new Intl.NumberFormat("id-ID").format(n)}`;
const signedIn = (opts = {}) => signedInWith(browser, { viewport: { width: 1400, height: 900 }, ...opts });
const sisa = async (page, id) => (await invokeOk(page, "get_kas", { filters: null })).find((k) => k.id === id)?.sisa ?? 0;
const chipText = (page) => page.textContent("[data-testid='cash-chip']");
const submit = "[data-testid='kas-submit']";

async function open(page, route, title) {
  await goTo(page, route);
  await page.waitForSelector(`h1:has-text("${title}")`);
}

async function pick(page, trigger, option) {
  await page.click(trigger);
  await page.click(`[role=option]:has-text("${option}")`);
}

test("the header shows KAS VARLO; a draw with a pasted proof raises it by its amount", async () => {
  const { context, page } = await signedIn();
  const before = await sisa(page, KAS_VARLO);
  assert.ok(before > 0, `KAS VARLO ${before}`);
  await page.waitForFunction((t) => document.querySelector("[data-testid='cash-chip']")?.textContent?.includes(t), rp(before));

  await open(page, "/kas/ambil-modal", "Ambil Modal");
  await pick(page, "[data-testid='bank-select']", "BRI");
  await page.fill("[name='jumlah']", "1.5x00.000");
  assert.equal(await page.inputValue("[name='jumlah']"), "1.500.000");
  assert.match(await page.textContent("[data-testid='terbilang']"), /^Terbilang: Satu Juta Lima Ratus Ribu Rupiah/);
  // A pasted red pixel from the clipboard.
  await control("/__test/clipboard", { image: { width: 1, height: 1, rgba: Buffer.from([255, 0, 0, 255]).toString("base64") } });
  await page.click("button:has-text('Paste')");
  await page.waitForSelector("[data-testid='bukti-chosen'] img[alt='Preview Foto Bukti']");
  await shot(page, "kas-ambil-modal");
  await page.click(submit);
  assert.ok((await waitForToast(page, "Modal berhasil diambil")).ok);
  const after = await sisa(page, KAS_VARLO);
  assert.equal(after, before + 1_500_000);
  await page.waitForFunction((t) => document.querySelector("[data-testid='cash-chip']")?.textContent?.includes(t), rp(after));
  assert.equal(await page.inputValue("[name='jumlah']"), "", "the form starts again");
  await context.close();
});

test("a transfer beyond the source cannot be sent; one within it moves both balances", async () => {
  const { context, page } = await signedIn();
  const source = await sisa(page, KAS_VARLO);
  const target = await sisa(page, BBM);
  await open(page, "/kas/transfer", "Transfer Antar Kas Internal");
  await page.waitForSelector(`[data-testid='source-sisa']:has-text("${rp(source)}")`);
  await page.click("button[role=combobox]:has-text('Pilih kategori tujuan')");
  await page.click("[role=option]:has-text('BBM')");
  await page.fill("[name='jumlah']", String(source + 1));
  await page.waitForSelector("[data-testid='not-covered']");
  assert.equal(await page.textContent("[data-testid='preview-source']"), "Menghitung...");
  assert.ok(await page.isDisabled(submit));
  await shot(page, "kas-transfer-not-covered");

  await page.fill("[name='jumlah']", "2500000");
  assert.equal(await page.textContent("[data-testid='preview-source']"), rp(source - 2_500_000));
  assert.equal(await page.textContent("[data-testid='preview-target']"), rp(target + 2_500_000));
  assert.ok(!(await page.isDisabled(submit)));
  await shot(page, "kas-transfer");
  await page.click(submit);
  assert.ok((await waitForToast(page, "Transfer kas berhasil")).ok);
  assert.equal(await sisa(page, KAS_VARLO), source - 2_500_000);
  assert.equal(await sisa(page, BBM), target + 2_500_000);
  await context.close();
});

test("a cash expense beyond the remainder is blocked; the same by transfer saves and leaves it", async () => {
  const { context, page } = await signedIn();
  const op = await sisa(page, OPERASIONAL);
  await open(page, "/kas/pengeluaran", "Pengeluaran Operasional");
  await page.click("[data-testid='kategori-select']");
  await page.click("[role=option] >> nth=0");
  await page.fill("[name='jumlah']", String(op + 50_000));
  await page.setInputFiles("[data-testid='bukti-input']", { name: "nota-listrik.png", mimeType: "image/png", buffer: PNG });
  await page.waitForSelector("[data-testid='bukti-chosen']");
  await page.waitForSelector("[data-testid='not-covered']");
  assert.equal(await page.textContent("[data-testid='expense-after']"), rp(0));
  assert.ok(await page.isDisabled(submit));
  await shot(page, "kas-pengeluaran-cash-blocked");

  await pick(page, "[data-testid='metode-select']", "Transfer (tidak potong modal kas)");
  assert.equal(await page.locator("[data-testid='not-covered']").count(), 0);
  await page.click(submit);
  assert.ok((await waitForToast(page, "Pengeluaran operasional berhasil dicatat")).ok);
  assert.equal(await sisa(page, OPERASIONAL), op, "a transfer does not touch the cash capital");

  // A file of another type is refused before it is read.
  await page.setInputFiles("[data-testid='bukti-input']", { name: "a.gif", mimeType: "image/gif", buffer: PNG });
  assert.ok((await waitForToast(page, "Format file harus JPG, PNG, atau PDF")).ok);
  assert.equal(await page.locator("[data-testid='bukti-chosen']").count(), 0);
  await context.close();
});

test("offline the draw cannot be sent and its proof is kept, not uploaded", async () => {
  const { context, page } = await signedIn();
  await open(page, "/kas/ambil-modal", "Ambil Modal");
  await standin.stop();
  try {
    await page.waitForSelector("[data-testid='connection-status'][data-online='false']");
    await page.waitForSelector("text=Transaksi & angka uang perlu koneksi online.");
    await page.fill("[name='jumlah']", "100000");
    await page.setInputFiles("[data-testid='bukti-input']", { name: "offline.png", mimeType: "image/png", buffer: PNG });
    await page.waitForSelector("[data-testid='bukti-offline']:has-text('Mode offline: Foto akan diupload saat online')");
    assert.ok(await page.isDisabled(submit));
    // A disabled button takes no click: nothing can have started.
    await page.click(submit, { force: true });
    const pending = path.join(path.dirname(home), "data", "fotos_pending");
    assert.deepEqual(fs.existsSync(pending) ? fs.readdirSync(pending) : [], [], "nothing parked for upload");
    await shot(page, "kas-ambil-modal-offline");
  } finally {
    await standin.start();
  }
  assert.ok(await untilOnline(page));
  await context.close();
});

test("the settings stop at a failed second write: the first is kept, the third never sent", async () => {
  const { context, page } = await signedIn();
  const kandis = "6a1f3c2e-4b5d-4e8f-9a01-2b3c4d5e6f04";
  const resetBefore = (await invokeOk(page, "get_settings", { key: "modal.reset_time" }))?.value;
  await open(page, "/kas/settings-modal", "Settings Modal");
  await page.waitForSelector("button[role=combobox]:has-text('KAS VARLO')");
  await shot(page, "kas-settings-modal");
  await page.click("button[role=combobox]:has-text('KAS VARLO')");
  await page.click("[role=option]:has-text('PERON KANDIS')");
  await page.getByLabel("Jam Tutup Buku Otomatis").fill("11:30");
  // The refetch after the first write may read the same path first: both answers fail.
  await standin.control({ action: "fail_next", path: "/kas/settings/modal.default_kategori_operasional", status: 500, count: 2 });
  await page.click("[data-testid='settings-submit']");
  await page.waitForSelector("[data-sonner-toast][data-type='error']");
  // The faults left over (the screen's refetch may have taken one) go to these two reads.
  for (let i = 0; i < 2; i++) await invokeIn(page, "get_settings", { key: "modal.default_kategori_operasional" });
  assert.equal((await invokeOk(page, "get_settings", { key: "modal.default_kategori_nota" }))?.value, kandis, "the first write stays");
  assert.equal((await invokeOk(page, "get_settings", { key: "modal.reset_time" }))?.value, resetBefore, "the third was not sent");
  await invokeOk(page, "update_setting", { args: { key: "modal.default_kategori_nota", value: KAS_VARLO } });
  await context.close();
});

// Last: the closed day stays closed for the rest of this server's life.
test("a closed day disables the four forms and blocks the nota payment", async () => {
  const { context, page, arranged: nota } = await signedIn({
    arrange: async (p) => {
      await pricesForToday();
      await invokeOk(p, "login", { username: "staff", password: demoPassword });
      const made = await invokeOk(p, "create_nota", {
        args: {
          tanggalNota: localToday(),
          supplierId: SUPPLIER,
          reflasBaru: [
            { tanggalReflas: localToday(), millId: MILL, noReflas: `RF-KAS-${Date.now()}`, bruto: 1000, gradingPersen: 2, hargaTbs: 2500, existingFotoReflasPath: "/uploads/demo-reflas.jpg" },
          ],
        },
      });
      for (const user of ["admin", "owner"]) {
        await invokeOk(p, "login", { username: user, password: demoPassword });
        await invokeOk(p, "approve_nota", { notaId: made.id, userId: "ignored" });
      }
      return made;
    },
  });
  const today = localToday();
  const d = new Date();
  d.setDate(d.getDate() - 1);
  const yesterday = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
  await invokeIn(page, "tutup_buku", { args: { tanggal: yesterday } }); // may be closed already
  await invokeOk(page, "tutup_buku", { args: { tanggal: today } });
  assert.equal((await invokeOk(page, "get_tutup_buku_blocking", { tanggal: today })).canTransact, false);

  for (const [route, title] of [
    ["/kas/ambil-modal", "Ambil Modal"],
    ["/kas/transfer", "Transfer Antar Kas Internal"],
    ["/kas/transfer-internal", "Transfer Keluar Non TBS"],
    ["/kas/pengeluaran", "Pengeluaran Operasional"],
  ]) {
    await open(page, route, title);
    await page.waitForSelector(`${submit}:has-text("Tutup Buku Belum Dilakukan")`);
    await page.waitForSelector("[data-testid='kas-blocked']");
    assert.ok(await page.isDisabled(submit), route);
    await shot(page, `kas-closed${route.replaceAll("/", "-")}`);
  }

  const label = `nota-verifikasi-${nota.noNota.replace(/[^A-Za-z0-9_-]/g, "_")}`;
  const u = new URL(`/nota/verifikasi?notaId=${encodeURIComponent(nota.id)}&standalone=1`, origin);
  u.searchParams.set("secret", secret);
  u.searchParams.set("__label", label);
  const [win] = await Promise.all([page.context().waitForEvent("page"), page.evaluate((url) => void window.open(url, "_blank"), u.toString())]);
  await win.waitForSelector("[data-testid='payment-day-closed']");
  assert.ok(await win.isDisabled("[data-testid='payment-submit']"));
  assert.ok(await win.isDisabled("button:has-text('Batal')"));
  await shot(win, "kas-closed-payment-dialog");
  await context.close();
});
