// The tax screens against the stand-in's demo: one e-Faktur for two finished BA from the BA
// list, the tax office's number, date and total typed into it, the CSV of the year saved and
// read back, a PPN deposit moving its month's status, and a tax kind chosen on the operational
// report surviving a reload.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { control, goTo, launch, shot, signedIn, waitForToast } from "./harness.mjs";

let browser;
let page;
before(async () => {
  browser = await launch();
  ({ page } = await signedIn(browser, { username: "owner" }));
});
after(async () => {
  await browser?.close();
});

const toastOk = async (text) => {
  const r = await waitForToast(page, text);
  assert.ok(r.ok, `no toast "${text}": ${JSON.stringify(r.seen)}`);
};

test("one e-Faktur is made for two finished BA from the BA list", async () => {
  await goTo(page, "/berita-acara");
  await page.click("button:has-text('Buat e-Faktur')");
  const dialog = page.locator("[role=dialog]");
  await dialog.locator("text=Buat e-Faktur (gabung banyak BA)").waitFor();
  const boxes = dialog.locator("tbody button[role=checkbox]");
  await boxes.first().waitFor();
  assert.ok((await boxes.count()) >= 2, "the demo has two finished BA without invoice");
  await boxes.nth(0).click();
  await boxes.nth(1).click();
  await dialog.locator("text=Kosongkan untuk pakai jumlah dari BA terpilih").waitFor();
  await shot(page, "pajak-buat-efaktur");
  await dialog.locator("button:has-text('Buat e-Faktur (2 BA)')").click();
  await toastOk("e-Faktur dibuat: FP-");
  await dialog.waitFor({ state: "detached" });
});

test("the tax office's number, date and total are saved into the e-Faktur and shown", async () => {
  await goTo(page, "/laporan/pajak/faktur");
  await page.waitForSelector("[data-testid='faktur-pajak-page'] tbody tr:has-text('INV-SMS-0001')");
  await shot(page, "pajak-faktur-list");
  await page.click("tbody tr:has-text('INV-SMS-0001')");
  const card = page.locator("[data-testid='efaktur-import-card']");
  await card.waitFor();
  await card.locator("#efaktur-no").fill("010.000-26.12345678");
  await card.locator("#efaktur-total").fill("12.500.000");
  assert.equal(await card.locator("#efaktur-total").inputValue(), "12500000");
  await card.locator("#efaktur-tanggal").fill("5/3/2025");
  assert.equal(await card.locator("#efaktur-tanggal").inputValue(), "2025-03-05");
  await card.locator("#efaktur-path").fill("C:\\Pajak\\efaktur maret.pdf");
  await card.locator("button:has-text('Simpan')").click();
  await toastOk("Data e-Faktur berhasil disimpan.");
  await card.locator("button:has-text('Ubah data e-Faktur')").waitFor();
  assert.equal(await card.locator("[data-testid='efaktur-view-no']").textContent(), "010.000-26.12345678");
  assert.equal(await card.locator("[data-testid='efaktur-view-tanggal']").textContent(), "2025-03-05");
  assert.match(await card.locator("[data-testid='efaktur-view-total']").textContent(), /12\.500\.000/);
  await shot(page, "pajak-efaktur-view");
  await page.keyboard.press("Escape");
  await page.waitForSelector("tbody tr:has-text('010.000-26.12345678'):has-text('Sudah input DJP')");
});

test("the year's tax-invoice CSV is saved as the server sent it", async () => {
  const file = path.join(path.dirname(process.env.CVV_HOME), `faktur-pajak-${Date.now()}.csv`);
  await control("/__test/dialog", { answer: file });
  await page.click("button:has-text('Export CSV')");
  await toastOk("CSV berhasil disimpan");
  const state = await control("/__test/state");
  assert.match(JSON.stringify(state.dialogs.at(-1)), new RegExp(`Faktur-Pajak-${new Date().getFullYear()}\\.csv`));
  const text = fs.readFileSync(file, "utf8");
  assert.match(text, /^No Faktur Pajak,No e-Faktur DJP,/);
  assert.match(text, /010\.000-26\.12345678,2025-03-05,INV-SMS-0001/);
});

test("a PPN deposit for a month moves its status", async () => {
  await goTo(page, "/laporan/pajak");
  await page.waitForURL(/\/laporan\/pajak\/ba$/);
  const row = page.locator("tbody tr:has([data-testid='ppn-status']:text-is('Belum disetor'))").first();
  await row.waitFor();
  const masa = (await row.getAttribute("data-testid")).replace("ppn-masa-", "");
  await shot(page, "pajak-laporan-ppn");
  await row.locator("button:has-text('Catat setoran')").click();
  const dialog = page.locator("[role=dialog]");
  await dialog.locator("text=Catat Setoran PPN").waitFor();
  assert.notEqual(await dialog.locator("#setor-jumlah").inputValue(), "");
  await shot(page, "pajak-catat-setoran");
  await dialog.locator("button:has-text('Simpan')").click();
  await toastOk("Setoran PPN tercatat.");
  await page.waitForSelector(`[data-testid='ppn-masa-${masa}'] [data-testid='ppn-status']:text-is('Lunas')`);
});

test("a tax kind chosen for a category survives a reload", async () => {
  await goTo(page, "/laporan/pajak/operasional");
  const row = page.locator("tr:has-text('Sewa Gudang & Kendaraan')");
  await row.waitFor();
  assert.match(await row.textContent(), /PPh 23/);
  await page.waitForSelector("[data-testid='estimasi-pajak']:has-text('PPh 21 (Gaji)')");
  await row.locator("button[role=combobox]").click();
  await page.locator("[role=option]:has-text('PPh 22')").click();
  await page.waitForSelector("[data-testid='estimasi-pajak']:has-text('PPh 22')");
  await shot(page, "pajak-operasional");
  await page.reload();
  const again = page.locator("tr:has-text('Sewa Gudang & Kendaraan')");
  await again.waitFor();
  assert.match(await again.textContent(), /PPh 22/);
});
