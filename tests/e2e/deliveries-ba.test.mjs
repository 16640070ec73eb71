// The delivery edit window and the berita acara list against the stand-in: a delivery corrected
// in its own window (a duplicate number stops the save), and the mills' BA with their payment
// states, a copied id, the document rule and the reconciliation window of a row.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { control, invokeOk, launch, openWindow, shot, signedIn, standin, standinToken, toasts, until, waitForToast } from "./harness.mjs";

let browser;
let token;
before(async () => {
  browser = await launch();
  token = await standinToken();
});
after(async () => {
  await browser?.close();
});

const MILL = "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c11";

// A write straight to the server, as another client makes it.
async function serverPut(route, body) {
  const r = await fetch(`${standin.url}${route}`, {
    method: "PUT",
    headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  assert.equal(r.status, 200, await r.text());
}

function recordCalls(page) {
  const names = [];
  page.on("request", (r) => {
    if (!r.url().endsWith("/__ipc")) return;
    try {
      names.push(JSON.parse(r.postData() ?? "{}").cmd);
    } catch {
      // not ours
    }
  });
  return names;
}

test("a delivery is corrected in its own window; another delivery's number disables saving", async () => {
  const { context, page } = await signedIn(browser, { username: "owner" });
  const rows = await invokeOk(page, "get_reflas", { filters: { status: "belum_dinota", limit: 50 } });
  const target = rows.find((r) => Number(r.gradingPersen) > 0);
  const other = rows.find((r) => r.id !== target?.id);
  assert.ok(target && other, "the demo has deliveries with grading");

  const edit = await openWindow(context, `reflas-edit-${target.id}`, `/reflas/edit?reflasId=${encodeURIComponent(target.id)}&standalone=1`);
  const calls = recordCalls(edit);
  await edit.waitForSelector("[data-testid='reflas-edit-form']");
  assert.equal(await edit.inputValue("input[placeholder='Masukkan no reflas']"), target.noReflas);

  // Another delivery's number: checked after the typing stops, and saving is refused.
  await edit.fill("input[placeholder='Masukkan no reflas']", other.noReflas);
  await edit.waitForSelector("[data-testid='duplicate-warning']");
  assert.ok(await edit.isDisabled("button:has-text('Simpan Perubahan')"));
  await shot(edit, "reflas-edit-duplicate");
  await edit.fill("input[placeholder='Masukkan no reflas']", target.noReflas);
  assert.ok(await until(async () => !(await edit.isDisabled("button:has-text('Simpan Perubahan')"))));

  // Digits only in the gross weight; the read-only netto follows it.
  await edit.fill("input[placeholder='Nama supir']", "Supir Koreksi");
  const bruto = edit.locator("input[placeholder='Bruto / berat kotor (bilangan bulat)']");
  await bruto.fill("");
  await bruto.pressSequentially("51a00");
  assert.equal(await bruto.inputValue(), "5.100");
  const g = Number(target.gradingPersen);
  assert.equal(await edit.inputValue("#netto"), String(5100 - Math.round((5100 * g) / 100)));
  await shot(edit, "reflas-edit");

  await edit.click("button:has-text('Simpan Perubahan')");
  assert.ok(await until(() => calls.includes("plugin:window|close")), `the window did not close: ${calls.join(", ")}`);
  const [saved] = await invokeOk(page, "get_reflas", { id: target.id, filters: null });
  assert.equal(saved.supir, "Supir Koreksi");
  assert.equal(saved.bruto, 5100);
  assert.equal(saved.netto, 5100 - Math.round((g / 100) * 5100));
  if (!edit.isClosed()) await edit.close();
  // The server tells every window of the edit; the main window knows it was this user's own. A
  // change no screen made (the other delivery's, through a bare call) is told after it, once a
  // possible echo has been looked at again: the edit's message has been dealt with by then.
  await invokeOk(page, "update_reflas", { reflasId: other.id, data: { supir: "Supir Penanda" } });
  const marker = await waitForToast(page, `Reflas ${other.noReflas} telah diupdate`);
  assert.ok(marker.ok, JSON.stringify(marker.seen));
  assert.deepEqual((await toasts(page)).filter((t) => t.includes(`Reflas ${target.noReflas} telah diupdate`)), []);
  await context.close();
});

test("the BA list: payment states, filters, a copied id, no foreign document fetched, the row's window", async () => {
  const { context, page } = await signedIn(browser, { username: "owner" });
  const stamp = Date.now();
  const save = (extra) =>
    invokeOk(page, "save_berita_acara", {
      data: { id: null, millId: MILL, periodeAwal: "2025-03-01", periodeAkhir: "2025-03-15", tanggalTerima: "2025-03-16", ...extra },
    });
  const part = await save({ totalTagihan: 1_000_000, pembayaranDiterima: 400_000, fileBA: `/uploads/ba-${stamp}.pdf` });
  // The program saves only an address the server gave; one on another host can still come from
  // the server (another client wrote it there), and the list must not fetch it.
  await serverPut(`/berita-acaras/${part.id}`, { fileBa: `https://files.elsewhere.example/uploads/ba-${stamp}.pdf` });
  const paid = await save({ totalTagihan: 1_000_000, pembayaranDiterima: 1_000_000 });

  await page.evaluate(() => {
    history.pushState({}, "", "/berita-acara/rekonsiliasi");
    dispatchEvent(new PopStateEvent("popstate"));
  });
  await page.waitForSelector("[data-testid='ba-table'] tbody tr td:nth-child(2) button");
  assert.match(await page.textContent("[data-testid='ba-legend']"), /Status Rekonsiliasi:.*Belum.*Selesai.*Ada Selisih/);
  await shot(page, "ba-list");

  const rowOf = (id) => page.locator("[data-testid='ba-table'] tbody tr", { has: page.locator(`button:text-is('${id.slice(0, 8)}')`) });
  const search = (text) => page.fill("#ba-search", text);
  const footer = (text) => page.waitForSelector(`[data-testid='ba-footer']:has-text('${text}')`);
  await search(part.id);
  assert.match(await rowOf(part.id).textContent(), /Sebagian 40%/);
  await footer("Halaman 1 dari 1 (Total: 1 BA)");
  await search(paid.id);
  assert.match(await rowOf(paid.id).textContent(), /Lunas ✓/);
  await search("tidak-ada-id");
  await page.waitForSelector("[data-testid='ba-table'] :text('Tidak ada data')");
  await footer("Halaman 0 dari 0 (Total: 0 BA)");

  // The status filter asks the server: the demo's reconciled BA, not the new ones.
  await search("");
  await page.click("button:has-text('Semua Status')");
  await page.click("[role=option]:has-text('Selesai')");
  // The server's answer replaces the rows; wait for it rather than for a fixed time.
  const rowTexts = () => page.$$eval("[data-testid='ba-table'] tbody tr", (trs) => trs.map((t) => t.textContent));
  await page.waitForFunction(() => {
    const trs = [...document.querySelectorAll("[data-testid='ba-table'] tbody tr")];
    return trs.length > 0 && trs.every((t) => t.textContent.includes("Selesai"));
  });
  const shown = await rowTexts();
  assert.ok(shown.length > 0 && shown.every((t) => t.includes("Selesai")), JSON.stringify(shown));
  await page.click("button:has-text('Reset Filter')");

  // Copying an id.
  await search(part.id);
  await rowOf(part.id).locator(`button:text-is('${part.id.slice(0, 8)}')`).click();
  const copied = await waitForToast(page, `ID BA disalin: ${part.id}`);
  assert.ok(copied.ok, JSON.stringify(copied.seen));

  // The document is fetched only from the configured server: one stored on another host is not
  // fetched (the bearer token would go with it) and nothing opens.
  let fetched = false;
  await page.route(`**/uploads/ba-${stamp}.pdf`, (r) => {
    fetched = true;
    return r.fulfill({ status: 200, contentType: "application/pdf", body: "%PDF-1.4 e2e" });
  });
  await rowOf(part.id).locator(`button:has-text('ba-${stamp}.pdf')`).click();
  assert.ok((await waitForToast(page, "Alamat file bukan dari server aplikasi")).ok, JSON.stringify(await toasts(page)));
  assert.equal(fetched, false);
  assert.equal(await page.locator("[role=dialog]").count(), 0);

  // The row's menu opens its reconciliation window.
  await rowOf(part.id).click({ button: "right" });
  assert.deepEqual(await page.$$eval("[role=menuitem]", (b) => b.map((x) => x.textContent)), ["Detail (jendela baru)"]);
  await shot(page, "ba-list-menu");
  await page.click("[role=menuitem]:has-text('Detail (jendela baru)')");
  assert.ok(await until(async () => (await control("/__test/state")).windows.some((l) => l.includes(part.id))));
  await context.close();
});
