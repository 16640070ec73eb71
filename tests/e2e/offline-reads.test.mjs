// With the server stopped, every screen whose data lives on the server says it could not read it:
// the error's sentence and that the data needs the server, never "no data" or a zero amount. The
// dashboard's cards whose read failed show "—" with the reason on hover; a report whose figures
// come only from this device shows no total of them.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { goTo, launch, openWindow, shot, signedIn, signInToLayout, standin, untilOffline, untilOnline } from "./harness.mjs";

let browser;
let owner;
before(async () => {
  browser = await launch();
  // Signed in while the server is there; nothing of these screens is read before it stops.
  owner = await signedIn(browser);
  await standin.stop();
  await untilOffline(owner.page);
});
after(async () => {
  await standin.start();
  if (owner) await untilOnline(owner.page);
  await owner?.context.close();
  await browser?.close();
});

const ZERO_RUPIAH = /Rp\s?0(?![\d.,])/;
const EMPTY_STATES = ["Tidak ada data", "Belum ada aset non-kas", "Tidak ada faktur pajak untuk filter ini", "1 dari 0 halaman", "Semua data sehat"];

const screens = [
  { route: "/berita-acara/salah-bayar", heading: "Salah Bayar", name: "salah-bayar" },
  { route: "/buku-kas/aset-non-kas", heading: "Aset Non-Kas", name: "aset-non-kas" },
  { route: "/laporan/pajak/faktur", heading: "Faktur Pajak", name: "faktur-pajak" },
  { route: "/pengaturan/users", heading: "User & Role Management", name: "users" },
  { route: "/data-health", heading: "Kesehatan Data", name: "data-health" },
  { route: "/buku-kas/ringkasan", heading: "Ringkasan Buku Kas", name: "ringkasan-buku-kas" },
];

for (const s of screens) {
  test(`offline, ${s.route} says it could not read its data`, async () => {
    const page = owner.page;
    await goTo(page, s.route);
    await page.waitForSelector(`h1:has-text('${s.heading}')`);
    const failed = page.locator("[data-testid='read-failed']").first();
    await failed.waitFor();
    assert.match(await failed.textContent(), /server/i);
    const text = await page.locator("main").textContent();
    for (const empty of EMPTY_STATES) assert.ok(!text.includes(empty), `${s.route} shows "${empty}"`);
    assert.doesNotMatch(text, ZERO_RUPIAH, `${s.route} shows Rp 0`);
    await shot(page, `offline-${s.name}`, { fullPage: true });
  });
}

test("offline, Pajak Operasional shows no total of the figures it has only from this device, and says why", async () => {
  const page = owner.page;
  await goTo(page, "/laporan/pajak/operasional");
  await page.waitForSelector("h1:has-text('Laporan Pajak Bulanan / Tahunan')");
  const partial = page.locator("[data-testid='pajak-partial']");
  await partial.waitFor();
  assert.match(await partial.locator("[data-testid='read-failed']").textContent(), /server/i);
  assert.match(await partial.textContent(), /totalnya tidak ditampilkan/);
  const total = page.locator("[data-testid='total-dpp']");
  assert.doesNotMatch(await total.textContent(), /Rp/);
  assert.equal((await total.locator("[data-testid='unread-figure']").textContent()).trim(), "—");
  assert.match(await total.locator("[data-testid='unread-figure']").getAttribute("title"), /server/i);
  // No subtotal and no tax estimate stand for the period either.
  for (const footer of await page.locator("[data-testid^='rekap-'] tfoot").all()) assert.doesNotMatch(await footer.textContent(), /Rp/);
  assert.equal(await page.locator("[data-testid='estimasi-pajak']").count(), 0);
  await shot(page, "offline-pajak-operasional", { fullPage: true });
});

test("offline, a new window's dashboard shows — on the insight cards it could not read, the reason on hover", async () => {
  // The first window read its cards at the sign-in; a new one reads them with the server away.
  await owner.context.close();
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  owner = { context, page: await openWindow(context, "main", "/login") };
  const page = owner.page;
  // The server away, the new window signs in offline with the login kept from the first one.
  await signInToLayout(page, "owner");
  for (const card of ["Potensi Salah Bayar", "Piutang Outstanding"]) {
    const figure = page.locator(`[data-testid='insight-${card}'] [data-testid='unread-figure']`);
    await figure.waitFor();
    assert.equal((await figure.textContent()).trim(), "—", card);
    assert.match(await figure.getAttribute("title"), /server/i, card);
  }
  // The cash accounts live on the server: their balance is unread, in the card and the header alike.
  for (const where of ["[data-testid='stat-Saldo Kas']", "[data-testid='cash-chip']"]) {
    const figure = page.locator(`${where} [data-testid='unread-figure']`);
    await figure.waitFor();
    assert.equal((await figure.textContent()).trim(), "—", where);
    assert.match(await figure.getAttribute("title"), /server/i, where);
    assert.doesNotMatch(await page.locator(where).textContent(), ZERO_RUPIAH, where);
  }
  await page.locator("[data-testid='ringkasan-kas'] [data-testid='read-failed']").waitFor();
  // The team's activity could not be read: that is not "no activity".
  const activity = page.locator("[data-testid='team-activity'] [data-testid='read-failed']");
  await activity.waitFor();
  assert.match(await activity.textContent(), /server/i);
  assert.ok(!(await page.locator("[data-testid='team-activity']").textContent()).includes("Belum ada aktivitas"));
  await shot(page, "offline-dashboard", { fullPage: true });
});
