#!/usr/bin/env node
// The BA input's sheet read (not a timed test): a 5,000-row weighbridge workbook read and mapped
// the way the sheet worker and the import do it, in a worker thread, beside the package's bare
// read of the same file (XLSX.read and sheet_to_json) in the same run.
// Usage: node bench/ba_sheet_read.mjs [ROWS] [RUNS]
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Worker } from "node:worker_threads";

const here = path.dirname(fileURLToPath(import.meta.url));
const ui = path.join(here, "../ui");
const req = createRequire(path.join(ui, "package.json"));
const ExcelJS = req("exceljs");
const esbuild = req("esbuild");
const rows = Number(process.argv[2] ?? 5000);
const runs = Number(process.argv[3] ?? 5);

const wb = new ExcelJS.Workbook();
const ws = wb.addWorksheet("Timbangan");
ws.addRow(["PT PKS"]);
ws.addRow(["Laporan Timbangan"]);
ws.addRow([]);
ws.addRow(["NO", "TANGGAL", "DRIVER", "NO REGISTER", "NO POL", "NETTO", "BRUTO", "TARRA", "KETERANGAN"]);
for (let i = 0; i < rows; i++)
  ws.addRow([i + 1, 45658 + (i % 28), `Supir ${i % 40}`, `RF-25-${String(i).padStart(5, "0")}`, `BM ${1000 + (i % 900)} AB`, 4000 + (i % 3000), 9000 + i, 5000, i % 7 ? "" : "cek"]);
ws.addRow(["TOTAL", null, null, null, null, 0]);
ws.getColumn(2).numFmt = "dd/mm/yyyy";
const bytes = new Uint8Array(await wb.xlsx.writeBuffer());

const work = fs.mkdtempSync(path.join(os.tmpdir(), "ba-sheet-bench-"));
const entry = path.join(work, "entry.ts");
fs.writeFileSync(
  entry,
  `import * as XLSX from "xlsx";
import { parentPort, workerData } from "node:worker_threads";
import { openWorkbook, sheetRows } from ${JSON.stringify(path.join(ui, "src/features/berita-acara/worker/sheet-read.ts"))};
import { effectiveMapping, findHeaderRow, headerColumns, itemsFromSheet } from ${JSON.stringify(path.join(ui, "src/features/berita-acara/lib/ba-import.ts"))};
const bytes = new Uint8Array(workerData.bytes);
const t0 = performance.now();
if (workerData.kind === "bare") {
  const book = XLSX.read(bytes, { type: "array" });
  const rows = XLSX.utils.sheet_to_json(book.Sheets[book.SheetNames[0]], { header: 1 });
  parentPort.postMessage({ ms: performance.now() - t0, rows: rows.length });
} else {
  const opened = openWorkbook(bytes);
  const rows = sheetRows(opened, opened.sheetNames[0]);
  const at = findHeaderRow(rows);
  const r = itemsFromSheet(rows, { headerIndex: at, mapping: effectiveMapping(headerColumns(rows[at]), {}), mode: "reflas" });
  parentPort.postMessage({ ms: performance.now() - t0, rows: "items" in r ? r.items.length : r.error });
}
`,
);
const out = path.join(work, "bench.mjs");
await esbuild.build({ entryPoints: [entry], bundle: true, platform: "neutral", mainFields: ["module", "main"], external: ["node:*"], format: "esm", outfile: out, alias: { "@": path.join(ui, "src") }, nodePaths: [path.join(ui, "node_modules")], logLevel: "error" });

const one = (kind) =>
  new Promise((resolve, reject) => {
    const w = new Worker(out, { workerData: { bytes, kind } });
    w.once("message", (m) => {
      resolve(m);
      void w.terminate();
    });
    w.once("error", reject);
  });
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
// Each measurement in a fresh worker (a cold start, as the screen's worker is), alternating.
const bare = [], ours = [];
for (let i = 0; i < runs; i++) {
  bare.push(await one("bare"));
  ours.push(await one("ours"));
}
fs.rmSync(work, { recursive: true, force: true });
console.log(`workbook: ${rows} weighing rows, ${(bytes.byteLength / 1024).toFixed(0)} KiB; ${runs} runs of each, every one in a fresh worker thread`);
console.log(`bare read (XLSX.read + sheet_to_json): median ${median(bare.map((r) => r.ms)).toFixed(0)} ms, ${bare[0].rows} rows`);
console.log(`read and map (the sheet worker's read, header row, mapping, items): median ${median(ours.map((r) => r.ms)).toFixed(0)} ms, ${ours[0].rows} items`);
