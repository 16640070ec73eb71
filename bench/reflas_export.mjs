// Figures of the delivery list's "Export Excel" against the bridge and the stand-in (not a timed
// test): 10,000 deliveries read as ten pages of 1000, alone and then with the workbook built and
// saved through the page. Usage: tests/e2e/run bench/reflas_export.mjs
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, test } from "node:test";

import { control, goTo, home, invokeIn, invokeOk, launch, localToday, signedIn, waitForToast } from "../tests/e2e/harness.mjs";

const COUNT = 10_000;
const BATCH = 500; // the bulk route's most per request
const MILL = "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c11";
const SUPPLIER = "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b24";
const RUNS = Number(process.env.BENCH_RUNS ?? 3);

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

test("export of 10,000 deliveries: the ten reads alone, then the whole export", { timeout: 900_000 }, async () => {
  const { context, page } = await signedIn(browser, { username: "owner" });
  const stamp = `BEN${Date.now() % 100000}`;
  for (let b = 0; b < COUNT / BATCH; b++) {
    const items = Array.from({ length: BATCH }, (_, i) => ({
      noReflas: `${stamp}-${b * BATCH + i}`,
      jenis: "TBS",
      bruto: 1000 + i,
      gradingPersen: 2.5,
      supir: "BENCH",
      beratMentah: null,
      beratMasak: null,
      insentifHarga: 0,
      fotoReflas: null,
    }));
    const r = await invokeOk(page, "save_reflas_bulk", { data: { tanggalReflas: localToday(), millId: MILL, supplierId: SUPPLIER, items } });
    assert.equal(r.errors.length, 0, JSON.stringify(r.errors.slice(0, 3)));
  }
  const filters = { search: stamp, sortBy: "tanggalReflas", sortOrder: "desc", limit: 1000 };

  const reads = [];
  for (let run = 0; run < RUNS; run++) {
    const start = performance.now();
    let total = 0;
    for (let p = 1; p <= 10; p++) {
      const r = await invokeIn(page, "get_reflas", { id: null, filters: { ...filters, page: p } });
      assert.ok(r.ok, r.error);
      total += r.value.length;
    }
    reads.push(performance.now() - start);
    assert.equal(total, COUNT);
  }

  // The whole export through the screen: the same ten reads, the workbook, the save.
  await goTo(page, "/reflas");
  await page.fill("#reflas-search", stamp);
  await page.locator("[data-testid='list-table'] tbody tr", { hasText: stamp }).first().waitFor();
  const exports = [];
  for (let run = 0; run < RUNS; run++) {
    await control("/__test/dialog", { answer: path.join(home, `bench-${run}.xlsx`) });
    await page.evaluate(() => sessionStorage.setItem("e2e-toasts", "[]"));
    const start = performance.now();
    await page.click("button:has-text('Export Excel')");
    const done = await waitForToast(page, `Berhasil mengekspor ${COUNT} data reflas`, 600_000);
    exports.push(performance.now() - start);
    assert.ok(done.ok, done.seen.join(" | "));
  }
  const r = median(reads);
  const e = median(exports);
  console.log(`[BENCH] ten reads of 1000: ${r.toFixed(0)} ms (median of ${RUNS})`);
  console.log(`[BENCH] whole export of ${COUNT}: ${e.toFixed(0)} ms (median of ${RUNS})`);
  console.log(`[BENCH] the workbook and the save add: ${(e - r).toFixed(0)} ms (target under 3000)`);
  await context.close();
});
