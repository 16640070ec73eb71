#!/usr/bin/env node
// The supplier screen's first page (not a timed test): how long after the list's answer its
// first page of rows is on screen, with 5,000 suppliers on the server beside 10 in the same run
// (RUNS sign-ins each, the median). Headless Chromium on the program's loopback bridge against the
// stand-in, as the end-to-end tests run it.
// Usage: node bench/supplier_first_page.mjs [RUNS]   (CVV_BIN: default build/dev/cv_varlo)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), "..");
const runs = Number(process.argv[2] ?? 5);
process.env.CVV_BIN ??= path.join(root, "build/dev/cv_varlo");
process.env.CVV_STANDIN_BIN ??= path.join(path.dirname(process.env.CVV_BIN), "standin/cv_varlo_standin");
process.env.STANDIN_DEMO_PASSWORD ??= `bench-${process.pid}`;
const work = fs.mkdtempSync(path.join(os.tmpdir(), "supplier-bench-"));
process.env.CVV_E2E_WORK = work;
process.env.CVV_SCREENSHOTS = "";

const { launch, signedIn, standin } = await import("../tests/e2e/harness.mjs");

const browser = await launch();
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Answer to first page on screen, once per sign-in.
async function firstPage() {
  const { context, page } = await signedIn(browser, { route: "/master/supplier" });
  await page.waitForFunction(() => {
    const answer = performance.getEntriesByName("suppliers:answer")[0];
    return answer && performance.getEntriesByName("suppliers:rendered").some((e) => e.startTime >= answer.startTime);
  });
  const ms = await page.evaluate(() => {
    const answer = performance.getEntriesByName("suppliers:answer")[0].startTime;
    return performance.getEntriesByName("suppliers:rendered").find((e) => e.startTime >= answer).startTime - answer;
  });
  await context.close();
  return ms;
}

const supplier = (i) => ({ nama: `Relasi Massal ${String(i).padStart(4, "0")}`, alamat: "Desa Uji", noHp: "0812", isActive: true });
const figures = [];
let seeded = 0;
for (const total of [10, 5000]) {
  const more = Array.from({ length: total - seeded }, (_, i) => supplier(seeded + i));
  const answer = await standin.control({ action: "seed", resource: "suppliers", records: more });
  if (answer.data?.count !== more.length) throw new Error(`seeding failed: ${JSON.stringify(answer)}`);
  seeded = total;
  const ms = [];
  for (let i = 0; i < runs; i++) ms.push(await firstPage());
  figures.push(`${total} suppliers (and the demo's): first page ${median(ms).toFixed(1)} ms after the answer`);
}
await browser.close();
console.log(`median of ${runs} sign-ins each`);
for (const f of figures) console.log(f);
fs.rmSync(work, { recursive: true, force: true });
process.exit(0);
