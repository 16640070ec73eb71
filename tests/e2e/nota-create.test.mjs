// The create-nota screen against the stand-in's demo business: a supplier, two of its deliveries
// waiting for a nota, one incentive changed, one deduction, the summary, and the nota as the
// server stored it.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { invokeOk, launch, shot, signedIn, toasts } from "./harness.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const signedInAt = (route) => signedIn(browser, { route, viewport: { width: 1400, height: 1200 } });

const rupiah = new Intl.NumberFormat("id-ID", { style: "currency", currency: "IDR", minimumFractionDigits: 0, maximumFractionDigits: 0 });
const squash = (s) => (s ?? "").replace(/\s+/g, " ").trim();
const money = (n) => squash(rupiah.format(n));

test("a nota from two waiting deliveries with a changed incentive and a deduction: the summary, then the stored nota", async () => {
  const { context, page } = await signedInAt("/nota/buat");
  await page.waitForSelector("[data-testid='create-nota-page']");

  // The demo supplier with the most deliveries still waiting, and two of them.
  const waiting = await invokeOk(page, "get_reflas", { id: null, filters: { status: "belum_dinota", limit: 50 } });
  const bySupplier = new Map();
  for (const r of waiting) bySupplier.set(r.supplierId, [...(bySupplier.get(r.supplierId) ?? []), r]);
  const [supplierId, deliveries] = [...bySupplier].sort((a, b) => b[1].length - a[1].length)[0];
  assert.ok(deliveries.length >= 2, "the demo business has two deliveries of one supplier waiting for a nota");
  const [first, second] = deliveries;
  const supplier = (await invokeOk(page, "get_suppliers", { id: supplierId, filters: null }))[0];

  await page.click(`[data-testid='supplier-list'] label:has-text('${supplier.nama}')`);
  await page.click("button:has-text('Pilih Existing')");
  await page.waitForSelector("[data-testid='picker-row']");
  await page.click(`[aria-label='Pilih ${first.noReflas}']`);
  await page.click(`[aria-label='Pilih ${second.noReflas}']`);
  await shot(page, "nota-create-picker");
  assert.match(squash(await page.textContent("[data-testid='picker-count']")), /^2 reflas dipilih dari \d+ tersedia$/);
  await page.click("button:has-text('Pilih 2 Reflas')");
  await page.waitForSelector("[data-testid='reflas-picker']", { state: "detached" });
  assert.equal((await page.$$("[data-testid='cart-row']")).length, 2);

  // Another supplier would empty the cart: the user is asked first, and "Batal" keeps it all.
  const other = (await invokeOk(page, "get_suppliers", { id: null, filters: { isActive: true, hasReflasBelumDinota: true, limit: 100 } })).find(
    (s) => s.id !== supplierId,
  );
  if (other) {
    await page.click(`[data-testid='supplier-list'] label:has-text('${other.nama}')`);
    await page.waitForSelector("text=Ganti Supplier?");
    await page.click("[role=alertdialog] button:has-text('Batal')");
    await page.waitForSelector("[role=alertdialog]", { state: "detached" });
    assert.equal((await page.$$("[data-testid='cart-row']")).length, 2);
    assert.equal(await page.isChecked(`#supplier-${supplierId}`), true);
  }

  // The first delivery's incentive, 25 rupiah a kilogram.
  const firstRow = page.locator("[data-testid='cart-row']", { hasText: first.noReflas });
  await firstRow.locator("[aria-label='Edit insentif']").click();
  await firstRow.locator("[aria-label='Insentif harga']").fill("25");
  await firstRow.locator("[aria-label='Insentif harga']").press("Enter");
  await firstRow.locator("text=Rp 25 / kg").waitFor();

  await page.click("[data-testid='potongan-card'] button:has-text('Tambah Potongan')");
  await page.fill("[data-testid='potongan-dialog'] input[placeholder^='Contoh']", "Potongan kualitas");
  // A nominal with a fraction is refused in the form's own words, not the browser's.
  await page.fill("[data-testid='potongan-dialog'] input[type=number]", "1500.6");
  await page.waitForSelector("text=Terbilang: Seribu Lima Ratus Satu Rupiah");
  await page.click("[data-testid='potongan-dialog'] button[type=submit]");
  await page.waitForSelector("[data-testid='potongan-dialog'] >> text=Nominal harus bilangan bulat");
  await page.fill("[data-testid='potongan-dialog'] input[type=number]", "150000");
  await page.waitForSelector("text=Terbilang: Seratus Lima Puluh Ribu Rupiah");
  await page.fill("[data-testid='potongan-dialog'] textarea", "Buah mentah");
  await page.click("[data-testid='potongan-dialog'] button[type=submit]");
  await page.waitForSelector("[data-testid='potongan-dialog']", { state: "detached" });

  // The summary is what the nota will book: each delivery's netto at its price plus its
  // incentive, the changed one included, less the deduction.
  const netto = (r) => r.bruto - Math.round((r.gradingPersen / 100) * r.bruto);
  const jumlah = (r, insentif) => Math.round(netto(r) * (r.hargaTbs + insentif));
  const total = jumlah(first, 25) + jumlah(second, 0);
  assert.ok(jumlah(first, 25) > first.nilaiReflas, "the incentive raises the first row's value");
  await page.waitForFunction(
    (text) => document.querySelector("[data-testid='summary-total-bayar']")?.textContent?.replace(/\s+/g, " ").trim() === text,
    money(total - 150000),
  );
  assert.equal(squash(await page.textContent("[data-testid='summary-total-nilai']")), money(total));
  assert.equal(squash(await page.textContent("[data-testid='summary-total-potongan']")), money(150000));
  assert.equal(squash(await firstRow.locator("[data-testid='cart-row-nilai']").textContent()), money(jumlah(first, 25)));
  await shot(page, "nota-create", { fullPage: true });

  await page.click("button:has-text('Simpan Nota')");
  await page.waitForURL(/\/nota(\?|$)/);
  const done = (await toasts(page)).find((t) => t.startsWith("Nota berhasil dibuat"));
  const noNota = /Nota berhasil dibuat: (\S+)/.exec(done ?? "")?.[1];
  assert.ok(noNota, `the success notice names the nota: ${JSON.stringify(await toasts(page))}`);

  // The server's nota: the figure the summary showed, its rows valued at each delivery's price
  // plus its incentive.
  const notas = await invokeOk(page, "get_notas", { id: null, filters: { supplierId, sortOrder: "desc" } });
  const nota = notas.find((n) => n.noNota === noNota);
  assert.ok(nota, `nota ${noNota} is listed`);
  assert.equal(nota.status, "draft");
  assert.equal(nota.requiredApprovals, 2);
  assert.equal(nota.totalNilaiReflas, total);
  assert.equal(nota.totalPotongan, 150000);
  assert.equal(nota.totalHarusBayar, total - 150000);
  const items = Object.fromEntries(nota.items.map((i) => [i.reflasId, i]));
  assert.deepEqual(
    [first, second].map((r) => {
      const i = items[r.id];
      return [i?.noReflas, i?.bruto, i?.hargaStandar, i?.insentifHarga, i?.jumlah];
    }),
    [
      [first.noReflas, first.bruto, first.hargaTbs, 25, jumlah(first, 25)],
      [second.noReflas, second.bruto, second.hargaTbs, 0, jumlah(second, 0)],
    ],
  );
  assert.deepEqual(
    nota.potongan.map((p) => [p.jenisPotongan, p.keterangan, p.nominal, p.utangPiutangId]),
    [["Potongan kualitas", "Buah mentah", 150000, null]],
  );

  // Both deliveries are on the nota now, so the picker no longer offers them.
  const still = await invokeOk(page, "get_reflas", { id: null, filters: { status: "belum_dinota", supplierId, limit: 50 } });
  assert.deepEqual(still.filter((r) => r.id === first.id || r.id === second.id), []);
  await context.close();
});
