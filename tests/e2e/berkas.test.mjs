// Data health, Unduh Data and the important documents against the stand-in's demo business: the
// repair steps locked in order, a fix with its notices and the jump that writes the delivery
// list's filters; a period's evidence ZIP saved where the dialog answers and read back, with the
// failure card; a missing photo uploaded in place; a document uploaded, edited, opened (saved
// through the dialog) and deleted.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { control, goTo, home, launch, localToday, shot, signedIn, standin, until, waitForToast } from "./harness.mjs";

let browser;
let session;
before(async () => {
  browser = await launch();
  session = await signedIn(browser, { route: "/data-health" });
});
after(async () => {
  await session?.context.close();
  await browser?.close();
});

const outDir = () => path.dirname(home);
const lockOf = (page, step) => page.textContent(`[data-testid='step-${step}'] [data-testid='lock-reason']`);
const seed = (resource, records) => standin.control({ action: "seed", resource, records });

// The check is the server's answer of the moment: Refresh is pressed again, as a user would, until
// the seeded change is in it (a read that failed on a loaded machine leaves the last answer shown).
async function refreshUntil(page, selector) {
  const shown = await until(async () => {
    await page.click("button:has-text('Refresh')");
    return page.waitForSelector(selector, { timeout: 10000 }).then(
      () => true,
      () => false,
    );
  });
  assert.ok(shown, `not shown after Refresh: ${selector}`);
}

async function toast(page, start) {
  const r = await waitForToast(page, start);
  assert.ok(r.ok, `${start}: ${JSON.stringify(r.seen)}`);
}

test("data health: steps unlock in order, the delivery fix reports what it filled, a row opens the delivery list", async () => {
  const { page } = session;
  await page.waitForSelector("[data-testid='step-2']");
  assert.equal(await page.getAttribute("[data-testid='step-2']", "data-locked"), "false");
  assert.equal(await lockOf(page, 3), "Selesaikan Langkah 2 (Reflas tanpa PT/harga) dulu.");
  await page.waitForSelector("[data-testid='ba-kembar']");

  // A mill without a company locks both later steps.
  await seed("mills", [{ id: "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c77", kode: "PKS-UJI", nama: "PKS Uji", isActive: true }]);
  await refreshUntil(page, "[data-testid='step-2'][data-locked='true']");
  assert.equal(await lockOf(page, 2), "Selesaikan Langkah 1 (Mill tanpa PT) dulu.");
  assert.equal(await lockOf(page, 3), "Selesaikan Langkah 1 & 2 dulu.");
  await page.waitForSelector("[data-testid='step-1'] :text('PKS-UJI')");
  await shot(page, "data-health-locked", { fullPage: true });
  await seed("mills", [{ id: "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c77", kode: "PKS-UJI", nama: "PKS Uji", ptId: "5b0c2f9e-1d3a-4c7e-9a41-0f6d2e8b7a01", isActive: true }]);
  await refreshUntil(page, "[data-testid='step-2'][data-locked='false'] [data-testid='reflas-rows'] button");

  // The jump: the list's saved filters name the delivery and its day.
  const row = page.locator("[data-testid='reflas-rows'] button").first();
  const no = (await row.locator("span.font-medium").textContent()).trim();
  await row.click();
  await page.waitForURL(/\/reflas$/);
  const saved = JSON.parse(await page.evaluate(() => localStorage.getItem("reflas-filters")));
  assert.equal(saved.search, no);
  assert.match(saved.tanggalFrom, /^\d{4}-\d{2}-\d{2}$/);
  assert.equal(saved.tanggalFrom, saved.tanggalTo);

  await goTo(page, "/data-health");
  await page.waitForSelector("[data-testid='step-2'] button:has-text('Perbaiki otomatis')");
  await shot(page, "data-health", { fullPage: true });
  await page.click("[data-testid='step-2'] button:has-text('Perbaiki otomatis')");
  await page.click("[role=alertdialog] button:has-text('Ya, perbaiki')");
  await toast(page, "Reflas diperbaiki: ");
  await page.waitForSelector("[data-testid='step-3'][data-locked='false']");
  await page.click("[data-testid='step-3'] button:has-text('Perbaiki otomatis')");
  await page.click("[role=alertdialog] button:has-text('Ya, perbaiki semua')");
  await toast(page, "1 BA diperbaiki (set mill dari reflas)");
  await shot(page, "data-health-fixed", { fullPage: true });
});

test("unduh data: the period's files saved as one ZIP through the dialog, the failures listed, a missing photo uploaded in place", async () => {
  const { page } = session;
  const today = localToday();
  await seed("reflas", [
    { id: "9d1e2f3a-4b5c-4d6e-8f70-81a2b3c4d599", noReflas: "RF-HILANG-1", tanggalReflas: today, millId: "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c11", fotoReflas: "/uploads/hilang-1.jpg", status: "belum_dinota" },
  ]);
  await goTo(page, "/laporan/unduh-data");
  await page.waitForSelector("[data-testid='jumlah-berkas']");
  const count = Number((await page.textContent("[data-testid='jumlah-berkas']")).replace(/\D/g, ""));
  assert.ok(count >= 2, String(count));

  // Blocked while no category is ticked.
  for (const label of ["Reflas", "Nota", "Transaksi Harian", "Berita Acara"]) await page.click(`button[aria-label='${label}']`);
  assert.equal(await page.textContent("[data-testid='pesan-blokir']"), "Pilih minimal satu jenis berkas.");
  await page.click("button[aria-label='Reflas']");
  await page.waitForSelector("[data-testid='jumlah-berkas']");

  const file = path.join(outDir(), `bukti-${Date.now()}.zip`);
  await control("/__test/dialog", { answer: file });
  await page.click("button:has-text('Unduh ZIP')");
  await toast(page, "ZIP tersimpan — ");
  await page.waitForSelector("[data-testid='berkas-gagal']");
  const listing = execFileSync("unzip", ["-Z1", file], { encoding: "utf8" }).trim().split("\n");
  assert.ok(listing.includes("_BERKAS-GAGAL.csv"), listing.join(","));
  assert.ok(listing.some((n) => /^Reflas\/\d{4}-\d{2}\/\d{4}-\d{2}-\d{2}_RF-.*_foto\.jpg$/.test(n)), listing.join(","));
  assert.match(execFileSync("unzip", ["-t", file], { encoding: "utf8" }), /No errors detected/);
  const csv = execFileSync("unzip", ["-p", file, "_BERKAS-GAGAL.csv"], { encoding: "utf8" });
  assert.match(csv, /"reflas","[^"]*RF-HILANG-1_foto","Berkas tidak ada di server \(perlu di-upload ulang\)","\/uploads\/hilang-1\.jpg"/);
  assert.match(await page.textContent("[data-testid='reason-chips']"), /Berkas tidak ada di server/);
  fs.rmSync(file);
  await shot(page, "unduh-data", { fullPage: true });

  // The missing photo, uploaded from this page.
  await page.click("[data-testid='jenis-reflas_foto']");
  const line = page.locator("[data-testid='berkas-daftar'] tr", { hasText: "RF-HILANG-1" });
  await line.waitFor();
  assert.match(await line.textContent(), /File hilang/);
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), line.locator("button:has-text('Upload')").click()]);
  await chooser.setFiles({ name: "timbangan.jpg", mimeType: "image/jpeg", buffer: Buffer.from([0xff, 0xd8, 0xff, 0xd9]) });
  await toast(page, "Berkas ter-upload & terlampir");
  await line.waitFor({ state: "detached" });
  await shot(page, "unduh-data-upload", { fullPage: true });
});

test("dokumen penting: upload, edit, open a PDF through the dialog, delete, and a CSV uploads", async () => {
  const { page } = session;
  await goTo(page, "/buku-kas/dokumen");
  await page.waitForSelector("[data-testid='dokumen-empty']");
  await page.click("button:has-text('Upload Dokumen')");
  const pdf = Buffer.from("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n");
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("button:has-text('Klik untuk pilih file')")]);
  await chooser.setFiles({ name: "Akta Perusahaan.pdf", mimeType: "application/pdf", buffer: pdf });
  assert.equal(await page.inputValue("#dok-nama"), "Akta Perusahaan");
  await page.fill("#dok-tags", "pajak, 2026, , pajak");
  await page.click("[data-testid='upload-dokumen'] button:has-text('Upload')");
  await toast(page, "Dokumen terupload");
  const card = page.locator("[data-testid='dokumen-card']", { hasText: "Akta Perusahaan" });
  await card.waitFor();
  assert.match(await card.textContent(), /PDF · \d+ B/);
  assert.match(await card.textContent(), /pajak2026/);

  await card.locator("button[aria-label='Edit dokumen']").click();
  await page.fill("#edit-nama", "Akta Pendirian");
  await page.click("button:has-text('Simpan Perubahan')");
  await toast(page, "Dokumen diperbarui");
  const edited = page.locator("[data-testid='dokumen-card']", { hasText: "Akta Pendirian" });
  await edited.waitFor();
  await shot(page, "dokumen", { fullPage: true });

  const target = path.join(outDir(), `akta-${Date.now()}.pdf`);
  await control("/__test/dialog", { answer: target });
  await edited.locator("button:has-text('Buka')").click();
  await toast(page, "Dokumen disimpan");
  assert.deepEqual(fs.readFileSync(target), pdf);
  fs.rmSync(target);

  await edited.locator("button[aria-label='Hapus dokumen']").click();
  await page.click("[role=alertdialog] button:has-text('Ya, hapus')");
  await toast(page, "Dokumen dihapus");
  await page.waitForSelector("[data-testid='dokumen-empty']");

  // A CSV the dialog offers uploads too.
  await page.click("button:has-text('Upload Dokumen')");
  const [csvChooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("button:has-text('Klik untuk pilih file')")]);
  await csvChooser.setFiles({ name: "Rekap Timbangan.csv", mimeType: "text/csv", buffer: Buffer.from("NO;NETTO\n1;100\n") });
  await page.click("[data-testid='upload-dokumen'] button:has-text('Upload')");
  await toast(page, "Dokumen terupload");
  const csv = page.locator("[data-testid='dokumen-card']", { hasText: "Rekap Timbangan" });
  await csv.waitFor();
  assert.match(await csv.textContent(), /CSV · \d+ B/);
});
