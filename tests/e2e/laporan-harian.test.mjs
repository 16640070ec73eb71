// The daily bookkeeping report against the stand-in: the demo day's cards and its closed books
// (the realisation form blocked), today's realisations of the nota and the operational category
// (the settings narrow the choice to those two), the "Ignore Koreksi" switch that sends only its
// flag, the owner's check mark, and the memo saved through the save dialog and read back.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { after, before, test } from "node:test";

import { control, goTo, home, invokeOk, launch, localToday, shot, shotsDir, signedIn, standin, standinToken, waitForToast } from "./harness.mjs";

const KAS_VARLO = "6a1f3c2e-4b5d-4e8f-9a01-2b3c4d5e6f01";
const OPERASIONAL = "6a1f3c2e-4b5d-4e8f-9a01-2b3c4d5e6f02";
const fmt = (n) => new Intl.NumberFormat("id-ID", { maximumFractionDigits: 0 }).format(n);
const dayOf = (d) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
const yesterday = (() => {
  const d = new Date();
  d.setDate(d.getDate() - 1);
  return dayOf(d);
})();
const today = localToday();

let browser, context, page;
before(async () => {
  // The demo day closes on its own once the next day's reset time has passed (10:00 by default);
  // with the reset at midnight it is closed whatever the hour of the run.
  const token = await standinToken();
  const reset = await fetch(`${standin.url}/kas/settings/modal.reset_time`, {
    method: "PUT",
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
    body: JSON.stringify({ value: "00:00" }),
  });
  assert.ok(reset.ok, `reset time: ${reset.status}`);
  browser = await launch();
  ({ context, page } = await signedIn(browser, { viewport: { width: 1400, height: 1000 } }));
});
after(async () => {
  await context?.close();
  await browser?.close();
});

const text = (sel) => page.textContent(sel);
const sisa = async (id) => (await invokeOk(page, "get_kas", { filters: null })).find((k) => k.id === id)?.sisa ?? 0;

async function pickDay(day) {
  await page.fill("#laporan-tanggal", day.split("-").reverse().join("/"));
  await page.waitForSelector("[data-testid='laporan-cards']");
}

test("the realisation address opens the demo day's report; its closed books block the form", async () => {
  await goTo(page, "/kas/realisasi");
  await page.waitForSelector("h1:has-text('Laporan Harian Pembukuan')");
  assert.equal(new URL(page.url()).pathname, "/kas/laporan-harian-pembukuan");
  await pickDay(yesterday);
  const report = await invokeOk(page, "get_laporan_harian_pembukuan", { tanggal: yesterday });
  const masuk = report.danaMasuk.filter((r) => r.asalDana !== "Transfer Keluar Non-TBS").reduce((a, r) => a + r.jumlah, 0);
  await page.waitForSelector(`[data-testid='jumlah-masuk']:has-text("${fmt(masuk)}")`);
  await page.waitForSelector("[data-testid='dana-masuk'] td:has-text('Ambil Modal')");
  await page.waitForSelector("[data-testid='dana-keluar-modal'] td:has-text('PERON KANDIS')");
  await page.waitForSelector("[data-testid='pengeluaran-operasional'] td:has-text('Gaji')");
  assert.equal(await text("[data-testid='total-operasional']"), `TOTAL PENGELUARAN OPERASIONAL: ${fmt(report.pengeluaranOperasional.reduce((a, r) => a + r.jumlah, 0))}`);
  assert.equal(await text("[data-testid='saldo-kas']"), fmt(report.summary.saldoKas));
  // The remainder of a post is booked as money used, shown without its sign.
  const peron = page.locator("[data-testid='realisasi-table'] tr", { hasText: "PERON SUNGAI MANDAU" });
  assert.equal((await peron.locator("td").allTextContents()).slice(0, 4).join("|"), "PERON SUNGAI MANDAU|Terpakai|17.500.000|-");
  assert.equal(await page.locator("[data-testid='transfer-internal']").count(), 0, "no transfer out that day");
  await page.locator("[data-testid='ringkasan']").scrollIntoViewIfNeeded();
  await shot(page, "laporan-harian-demo-day-ringkasan");

  // The draw's proof opens in the viewer (the stand-in keeps no file for the demo's proofs).
  await page.click("[data-testid='dana-masuk'] [data-testid='bukti-button']");
  await page.waitForSelector("[role=dialog]:has-text('Foto Bukti Transaksi') [data-testid='photo-viewer']");
  if (shotsDir) {
    await page.waitForFunction(() => document.querySelector("[role=dialog]")?.getAnimations().every((a) => a.playState === "finished"));
    await shot(page, "laporan-harian-bukti");
  }
  await page.keyboard.press("Escape");
  await page.waitForSelector("[role=dialog]", { state: "detached" });

  await page.waitForSelector("[data-testid='tutup-buku-badge']:has-text('Sudah tutup buku')");
  await page.waitForSelector("[data-testid='realisasi-blocked']");
  assert.ok(await page.isDisabled("[data-testid='realisasi-submit']"));
  assert.ok(await page.isDisabled("[data-testid='realisasi-kategori']"));
  assert.ok(await page.isDisabled("#realisasi-amount"));
  assert.ok(await page.isDisabled("#realisasi-keterangan"));
  await page.hover("[data-testid='realisasi-blocked']");
  await page.waitForSelector("[role=tooltip]:has-text('Tutup buku hari aktif sebelumnya harus selesai dulu')");
  await shot(page, "laporan-harian-demo-day");
});

async function realise(nama, kategoriId, kind) {
  await page.click("[data-testid='realisasi-kategori']");
  const offered = await page.locator("[role=option]").allTextContents();
  assert.deepEqual(offered.sort(), ["KAS VARLO", "OPERASIONAL"], "only the two designated categories");
  await page.click(`[role=option]:has-text("${nama}")`);
  await page.waitForSelector(`[data-testid='realisasi-kind']:has-text("${kind}")`);
  const sistem = await sisa(kategoriId);
  await page.waitForSelector(`[data-testid='realisasi-sistem']:has-text("Rp ${fmt(sistem)}")`);
  await page.fill("#realisasi-amount", String(sistem - 1000));
  assert.equal(await text("[data-testid='realisasi-selisih']"), "Rp -1.000");
  await page.click("[data-testid='realisasi-submit']");
  await page.waitForSelector("[role=alertdialog]:has-text('Tutup Buku Hari Ini untuk Koreksi?')");
  await page.click("[data-testid='realisasi-confirm']");
  assert.ok((await waitForToast(page, "Realisasi berhasil dicatat")).ok);
  await page.waitForSelector(`[data-testid='realisasi-table'] tr:has-text("${nama}")`);
  assert.equal(await page.inputValue("#realisasi-amount"), "", "the form starts again");
}

test("today's realisations of the nota and the operational category, and the switch that sends only its flag", async () => {
  await pickDay(today);
  await page.waitForSelector("[data-testid='realisasi-kategori']:has-text('KAS VARLO')");
  await realise("KAS VARLO", KAS_VARLO, "Pembayaran Nota");
  await realise("OPERASIONAL", OPERASIONAL, "Pengeluaran Operasional");
  for (const nama of ["KAS VARLO", "OPERASIONAL"]) {
    const cells = await page.locator("[data-testid='realisasi-table'] tr", { hasText: nama }).locator("td").allTextContents();
    assert.deepEqual(cells.slice(1, 3), ["Selisih", "-1.000"], nama);
  }
  assert.equal(await text("[data-testid='selisih-kas-utama']"), "-2.000");
  await page.locator("[data-testid='realisasi-detail']").scrollIntoViewIfNeeded();
  await shot(page, "laporan-harian-realisasi");

  const sent = [];
  page.on("request", (r) => {
    if (r.url().includes("/__ipc") && r.postData()?.includes("update_realisasi")) sent.push(JSON.parse(r.postData()).args);
  });
  await standin.control({ action: "delay_next", path: "/kas/realisasi/", ms: 1500 });
  const boxes = page.locator("[data-testid='ignore-koreksi']");
  await boxes.first().click();
  await page.waitForFunction(() => [...document.querySelectorAll("[data-testid='ignore-koreksi']")].every((b) => b.disabled));
  assert.ok((await waitForToast(page, "Realisasi berhasil diupdate")).ok);
  await page.waitForSelector("[data-testid='ignore-koreksi'][data-state='checked']");
  assert.equal(sent.length, 1);
  assert.deepEqual(sent[0].args, { modal_nyata: null, ignore_koreksi: true, keterangan: null });
  const after = await invokeOk(page, "get_laporan_harian_pembukuan", { tanggal: today });
  const changed = after.realisasi.find((r) => r.id === sent[0].id);
  assert.equal(changed.ignoreKoreksi, true);
  assert.equal(changed.selisih, -1000, "the figure stays");
});

test("the owner marks the report checked, saves the debtors and exports the memo", async () => {
  await page.fill("#debitur", "PT Sawit Jaya, CV Maju");
  await page.click("[data-testid='debitur-save']");
  assert.ok((await waitForToast(page, "Debitur disimpan")).ok);
  await page.waitForSelector("[data-testid='debitur-save']:disabled");

  await page.click("[data-testid='approval-open']");
  await page.fill("#approval-catatan", "  Kas fisik cocok  ");
  await page.click("[data-testid='approval-submit']");
  assert.ok((await waitForToast(page, "Laporan ditandai sudah dicek")).ok);
  await page.waitForSelector("[data-testid='approval-badge']:has-text('Sudah Dicek: Pemilik Usaha (')");
  await page.waitForSelector("text=Catatan: Kas fisik cocok");
  await shot(page, "laporan-harian-approved");

  const file = path.join(path.dirname(home), `Memo-Laporan-Harian-${today.replaceAll("-", "")}.pdf`);
  await control("/__test/dialog", { answer: file });
  await page.click("[data-testid='export-pdf']");
  assert.ok((await waitForToast(page, "PDF berhasil disimpan")).ok);
  const memo = execFileSync("pdftotext", ["-layout", file, "-"], { encoding: "utf8" });
  const [y, m, d] = today.split("-");
  assert.match(memo, new RegExp(`TANGGAL MEMO : ${d}/${m}/${y}`));
  assert.match(memo, /DEBITUR :\s+PT Sawit Jaya, CV Maju/);
  assert.match(memo, /SELISIH KAS UTAMA\s+-2\.000/);
  assert.match(memo, /Disetujui oleh:\s+Pemilik Usaha\s+Pada \d{2} \w{3} \d{4} \d{2}:\d{2}\s+Catatan: Kas fisik cocok/);
  if (shotsDir) execFileSync("pdftoppm", ["-r", "60", "-png", "-f", "1", "-l", "1", file, path.join(shotsDir, "laporan-harian-memo")]);

  await page.click("[data-testid='approval-cancel']");
  await page.click("[role=alertdialog] button:has-text('Ya, batalkan')");
  assert.ok((await waitForToast(page, "Approval dibatalkan")).ok);
  await page.waitForSelector("[data-testid='approval-open']");
});
