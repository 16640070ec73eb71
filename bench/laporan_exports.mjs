#!/usr/bin/env node
// The purchase report's exports (not a timed test): a reflas-and-nota report of 2,000 deliveries
// and 1,000 notas written as the workbook and as the PDF the way the screen builds them, beside
// JSON.stringify of the same rows in the same run. Targets: the workbook under 1 s, the PDF
// under 2 s. Usage: node bench/laporan_exports.mjs [DELIVERIES] [NOTAS] [RUNS]
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const ui = path.join(here, "../ui");
const esbuild = createRequire(path.join(ui, "package.json"))("esbuild");
const deliveries = Number(process.argv[2] ?? 2000);
const notaCount = Number(process.argv[3] ?? 1000);
const runs = Number(process.argv[4] ?? 5);

// The screen's own export module, bundled for Node with the UI's path alias.
const dir = fs.mkdtempSync(path.join(os.tmpdir(), "laporan-bench-"));
const out = path.join(dir, "exports.mjs");
await esbuild.build({
  entryPoints: [path.join(ui, "src/features/laporan/lib/reflas-nota-export.ts")],
  bundle: true,
  platform: "node",
  format: "esm",
  outfile: out,
  alias: { "@": path.join(ui, "src") },
  banner: { js: "import { createRequire as __cr } from 'node:module'; const require = __cr(import.meta.url);" },
  logLevel: "error",
});
const { buildReflasNotaWorkbook, buildReflasNotaPdf } = await import(pathToFileURL(out).href);

const statuses = ["belum_dinota", "dalam_nota", "lunas"];
const reflas = Array.from({ length: deliveries }, (_, i) => ({
  id: `r-${i}`,
  noReflas: `RF-25-${String(i).padStart(5, "0")}`,
  tanggalReflas: `2025-03-${String((i % 28) + 1).padStart(2, "0")}`,
  millKode: `PKS-${i % 7}`,
  millNama: `Mill ${i % 7}`,
  supplierNama: `Supplier ${i % 40}`,
  netto: 4000 + (i % 3000),
  nilaiReflas: (4000 + (i % 3000)) * 2650,
  status: statuses[i % 3],
  noNota: i % 2 ? `N-${i >> 1}` : null,
  tanggalNota: null,
}));
const notas = Array.from({ length: notaCount }, (_, i) => ({
  id: `n-${i}`,
  noNota: `N-${i}`,
  tanggalNota: `2025-03-${String((i % 28) + 1).padStart(2, "0")}`,
  supplier: { id: `s-${i % 40}`, nama: `Supplier ${i % 40}` },
  totalNilaiReflas: 20_000_000 + i,
  totalPotongan: 150_000,
  totalHarusBayar: 19_850_000 + i,
  totalTerbayar: i % 3 ? 19_850_000 + i : 0,
  sisaBelumBayar: i % 3 ? 0 : 19_850_000 + i,
  status: i % 3 ? "lunas" : "siap_bayar",
}));
const report = {
  summary: { totalReflas: deliveries, totalNota: notaCount, totalNetto: 1, totalNilaiReflas: 1, totalNilaiNota: 1, totalPembayaran: 1, totalSisaBelumBayar: 0 },
  detail: { reflas, notas },
};

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
async function time(label, f) {
  const ms = [];
  let size = 0;
  await f(); // warm-up: module load and the first compile
  for (let i = 0; i < runs; i++) {
    const t = performance.now();
    size = (await f()).length;
    ms.push(performance.now() - t);
  }
  console.log(`[BENCH] ${label}: ${median(ms).toFixed(0)} ms (median of ${runs}), ${(size / 1024).toFixed(0)} KiB`);
  return median(ms);
}

console.log(`[BENCH] reflas-and-nota report of ${deliveries} deliveries and ${notaCount} notas`);
await time("JSON.stringify of the rows", async () => JSON.stringify(report));
const xlsx = await time("workbook (target under 1000 ms)", () => buildReflasNotaWorkbook(report, "2025-03-01", "2025-03-31"));
const pdf = await time("PDF (target under 2000 ms)", () => buildReflasNotaPdf(report, "2025-03-01", "2025-03-31"));
fs.rmSync(dir, { recursive: true, force: true });
if (xlsx >= 1000 || pdf >= 2000) console.log("[BENCH] ⚠️ over target");
