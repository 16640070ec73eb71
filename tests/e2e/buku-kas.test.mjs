// The bookkeeping summary and the non-cash assets against the stand-in's demo books: every tab of
// last month, the detail window a "Rincian" button opens with its table, an asset added, edited
// and deleted with the balance sheet following it, and a reader who may not write.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { control, demoPassword, launch, openWindow, shot, signedIn, standin, toasts, until, waitForToast } from "./harness.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const MONTHS = ["Januari", "Februari", "Maret", "April", "Mei", "Juni", "Juli", "Agustus", "September", "Oktober", "November", "Desember"];
function lastMonth() {
  const d = new Date();
  const m = new Date(d.getFullYear(), d.getMonth() - 1, 1);
  return { periode: `${m.getFullYear()}-${String(m.getMonth() + 1).padStart(2, "0")}-01`, label: `${MONTHS[m.getMonth()]} ${m.getFullYear()}` };
}

const digits = (text) => Number((text ?? "").replace(/[^\d]/g, ""));

async function choosePeriod(page, label) {
  await page.click("button[aria-label='Periode']");
  await page.click(`[role=option]:has-text('${label}')`);
}

async function openTab(page, name, testId) {
  await page.click(`[role=tab]:has-text('${name}')`);
  await page.waitForSelector(`[data-testid='${testId}']`);
}

// The amount of a statement line, by its label, inside `scope`.
async function lineAmount(page, scope, label) {
  const line = page.locator(`${scope} [data-line]`, { has: page.locator(`span:text-is('${label}')`) }).first();
  return (await line.locator("span.tabular-nums").textContent())?.trim();
}

test("every tab of last month, and Rincian opens the detail window with its table", async () => {
  const { context, page } = await signedIn(browser, { route: "/buku-kas/ringkasan" });
  await page.waitForSelector("[data-testid='tab-ringkasan']");
  const { periode, label } = lastMonth();
  await choosePeriod(page, label);
  await page.waitForSelector("[data-testid='ringkasan-bersih']");
  await until(async () => digits(await page.textContent("[data-testid='ringkasan-bersih']")) > 0);
  const bersih = (await page.textContent("[data-testid='ringkasan-bersih']")).trim();
  assert.match(await page.textContent("[data-testid='tab-ringkasan']"), /2 aset tercatat/);
  await shot(page, "ringkasan-ringkasan", { fullPage: true });

  await openTab(page, "Laba Rugi", "tab-laba-rugi");
  // A month with finished BA shows the cash column beside the accrual one, its lines shorter.
  await page.waitForSelector("[data-testid='laba-rugi-cash']");
  const accrual = (await page.locator("[data-testid='laba-rugi-akrual']").count()) > 0;
  assert.match(await lineAmount(page, "[data-testid='laba-rugi-cash']", accrual ? "HPP" : "HPP — bayar supplier"), /^−Rp/);
  await shot(page, "ringkasan-laba-rugi", { fullPage: true });

  await openTab(page, "Arus Kas", "tab-arus-kas");
  // The statement's net is the summary card's, and an empty section still shows its subtotal.
  assert.equal(await lineAmount(page, "[data-testid='tab-arus-kas']", "Arus kas bersih"), bersih);
  const investasi = page.locator("[data-testid='arus-kas-section']", { hasText: "Aktivitas investasi" });
  assert.match(await investasi.textContent(), /Tidak ada transaksi pada periode ini\.[\s\S]*Bersih aktivitas investasi/);
  await shot(page, "ringkasan-arus-kas", { fullPage: true });

  await openTab(page, "Aging", "tab-aging");
  assert.match(await page.textContent("[data-testid='tab-aging']"), /PKS Duri Raya/);
  await shot(page, "ringkasan-aging", { fullPage: true });

  await openTab(page, "Neraca", "tab-neraca");
  assert.equal(await lineAmount(page, "[data-testid='neraca-aset']", "Aset lainnya"), "Rp\u00a0635.000.000");
  await shot(page, "ringkasan-neraca", { fullPage: true });

  await openTab(page, "Anggap Lunas", "tab-anggap-lunas");
  assert.match(await page.textContent("[data-testid='tab-anggap-lunas']"), /≤ Rp\s10\.000/);
  await shot(page, "ringkasan-anggap-lunas", { fullPage: true });

  // The detail of the profit and loss, in a window of its own.
  await openTab(page, "Laba Rugi", "tab-laba-rugi");
  await page.click("[data-testid='tab-laba-rugi'] button:has-text('Rincian')");
  let label2;
  assert.ok(
    await until(async () => {
      label2 = (await control("/__test/state")).windows.find((l) => l.startsWith("standalone--buku-kas-rincian-laba-rugi-"));
      return label2 !== undefined;
    }),
    "no detail window was opened",
  );
  const detail = await openWindow(context, label2, `/buku-kas/rincian-laba-rugi?periode=${periode}&standalone=1`);
  await detail.waitForSelector("[data-testid='table-hpp'] tbody tr");
  assert.equal(await detail.locator("[data-testid='table-hpp'] tbody tr").count(), 7);
  assert.match(await detail.textContent("h1 + p"), new RegExp(`periode ${periode}\\.`));
  assert.equal(await detail.locator("[data-testid='app-sidebar']").count(), 0);
  await shot(detail, "rincian-laba-rugi", { fullPage: true });

  const neraca = await openWindow(context, "standalone--buku-kas-rincian-neraca-1", `/buku-kas/rincian-neraca?periode=${periode}&standalone=1`);
  await neraca.waitForSelector("[data-testid='rincian-neraca']");
  await shot(neraca, "rincian-neraca", { fullPage: true });
  const arus = await openWindow(context, "standalone--buku-kas-rincian-arus-kas-1", `/buku-kas/rincian-arus-kas?periode=${periode}&standalone=1`);
  await arus.waitForSelector("[data-testid='table-keluar'] tbody tr");
  assert.equal(await arus.locator("[data-testid='table-mill']").count(), 0, "no mill money: no mill card");
  await shot(arus, "rincian-arus-kas", { fullPage: true });
  // Without a period the window says so, and asks for all notas.
  const lunas = await openWindow(context, "standalone--buku-kas-rincian-anggap-lunas-1", "/buku-kas/rincian-anggap-lunas?standalone=1");
  await lunas.waitForSelector("[data-testid='table-anggap-lunas']");
  assert.match(await lunas.textContent("h1 + p"), /Periode semua\./);
  assert.match(await lunas.textContent("[data-testid='table-anggap-lunas']"), /Tidak ada nota anggap lunas pada periode ini\./);
  await shot(lunas, "rincian-anggap-lunas", { fullPage: true });
  await context.close();
});

test("an asset added, edited and deleted; the balance sheet's other assets follow it", async () => {
  const { context, page } = await signedIn(browser, { route: "/buku-kas/aset-non-kas" });
  const methods = [];
  page.on("request", (r) => {
    if (r.url().includes("/buku-kas/aset-non-kas")) methods.push(r.method());
  });
  await page.waitForSelector("[data-testid='aset-card']");
  assert.equal(await page.locator("[data-testid='aset-card']").count(), 3);
  assert.match(await page.textContent("[data-testid='aset-total']"), /Rp\s635\.000\.000\s*2 item/);
  await shot(page, "aset-non-kas", { fullPage: true });

  // A negative value sends nothing.
  await page.click("button:has-text('Tambah Aset')");
  await page.fill("#aset-nama", "Genset 10 kVA");
  await page.fill("#aset-nominal", "-1");
  const before = methods.length;
  await page.click("[data-testid='aset-dialog'] button:has-text('Tambah')");
  assert.ok((await waitForToast(page, "Nominal harus >= 0")).ok);
  assert.equal(methods.filter((m) => m === "POST").length, 0);
  assert.equal(methods.length, before);

  await page.fill("#aset-nominal", "25000000");
  await page.fill("#aset-keterangan", "Cadangan listrik peron");
  await shot(page, "aset-dialog");
  await page.click("[data-testid='aset-dialog'] button:has-text('Tambah')");
  assert.ok((await waitForToast(page, "Aset ditambahkan")).ok, JSON.stringify(await toasts(page)));
  const card = page.locator("[data-testid='aset-card']", { hasText: "Genset 10 kVA" });
  await card.waitFor();
  await until(async () => /660\.000\.000/.test(await page.textContent("[data-testid='aset-total']")));
  assert.match(await page.textContent("[data-testid='aset-total']"), /Rp\s660\.000\.000\s*3 item/);

  await card.locator("button:has-text('Edit')").click();
  assert.equal(await page.inputValue("#aset-nama"), "Genset 10 kVA");
  await page.fill("#aset-nominal", "30000000");
  await page.click("[data-testid='aset-dialog'] button:has-text('Simpan')");
  assert.ok((await waitForToast(page, "Aset diperbarui")).ok, JSON.stringify(await toasts(page)));
  assert.ok(methods.includes("PATCH"), methods.join(","));
  await until(async () => /665\.000\.000/.test(await page.textContent("[data-testid='aset-total']")));

  // The balance sheet counts it.
  await page.evaluate(() => {
    history.pushState({}, "", "/buku-kas/ringkasan");
    dispatchEvent(new PopStateEvent("popstate"));
  });
  await openTab(page, "Neraca", "tab-neraca");
  assert.equal(await lineAmount(page, "[data-testid='neraca-aset']", "Aset lainnya"), "Rp\u00a0665.000.000");
  assert.match(await page.textContent("[data-testid='neraca-aset-lainnya']"), /Genset 10 kVA/);

  await page.goBack();
  const again = page.locator("[data-testid='aset-card']", { hasText: "Genset 10 kVA" });
  await again.waitFor();
  await again.locator("button:has-text('Hapus')").click();
  assert.match(await page.textContent("[role=alertdialog]"), /Aset Genset 10 kVA \(Rp\s30\.000\.000\) akan dihapus dari neraca\./);
  await page.click("[role=alertdialog] button:has-text('Hapus')");
  assert.ok((await waitForToast(page, "Aset dihapus")).ok);
  await until(async () => (await again.count()) === 0);
  assert.ok(methods.includes("DELETE"));

  await page.evaluate(() => {
    history.pushState({}, "", "/buku-kas/ringkasan");
    dispatchEvent(new PopStateEvent("popstate"));
  });
  await openTab(page, "Neraca", "tab-neraca");
  await until(async () => (await lineAmount(page, "[data-testid='neraca-aset']", "Aset lainnya")) === "Rp\u00a0635.000.000");
  assert.equal(await lineAmount(page, "[data-testid='neraca-aset']", "Aset lainnya"), "Rp\u00a0635.000.000");
  await context.close();
});

// A role holding only the right to read the capital reports, and a user of it.
async function reader() {
  const api = async (method, path, body, token) => {
    const r = await fetch(`${standin.url}${path}`, {
      method,
      headers: { "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await r.json();
    assert.ok(r.ok, `${method} ${path}: ${JSON.stringify(json)}`);
    return json.data;
  };
  const token = (await api("POST", "/auth/login", { username: "owner", password: demoPassword })).accessToken;
  const role = await api("POST", "/roles", { name: "Pembaca Buku", slug: "pembaca-buku" }, token);
  const permissions = await api("GET", "/permissions?search=modal-read", undefined, token);
  const read = (Array.isArray(permissions) ? permissions : permissions.data).find((p) => p.slug === "buku-kas:modal-read");
  await api("POST", `/roles/${role.id}/permissions`, { permissionId: read.id }, token);
  await api("POST", "/users", { username: "pembaca", nama: "Pembaca Buku", email: "pembaca@example.com", password: demoPassword, roleIds: [role.id] }, token);
  return "pembaca";
}

test("a user who may only read sees the assets and the total but no add, edit or delete", async () => {
  const username = await reader();
  const { context, page } = await signedIn(browser, { username, route: "/buku-kas/aset-non-kas" });
  await page.waitForSelector("[data-testid='aset-card']");
  assert.match(await page.textContent("[data-testid='aset-total']"), /Rp\s635\.000\.000/);
  for (const name of ["Tambah Aset", "Edit", "Hapus"]) assert.equal(await page.locator(`main button:has-text('${name}')`).count(), 0, name);
  await shot(page, "aset-non-kas-reader", { fullPage: true });
  // Nothing sold yet: the empty state, still without the add button.
  await page.click("button[aria-label='Filter status']");
  await page.click("[role=option]:has-text('Dijual')");
  await page.waitForSelector("[data-testid='aset-empty']");
  assert.match(await page.textContent("[data-testid='aset-total']"), /Rp\s0\s*0 item/);
  assert.equal(await page.locator("button:has-text('Tambah Aset Pertama')").count(), 0);
  await context.close();
});
