#!/usr/bin/env node
// The daily report's memo (not a timed test): a report with ROWS rows in every section built the
// way the page builds it, beside a one-line document of the same library in the same run.
// Usage: node bench/laporan_memo_pdf.mjs [ROWS] [RUNS]
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const ui = path.join(here, "../ui");
const req = createRequire(path.join(ui, "package.json"));
const esbuild = req("esbuild");
const rows = Number(process.argv[2] ?? 100);
const runs = Number(process.argv[3] ?? 7);

const work = fs.mkdtempSync(path.join(os.tmpdir(), "memo-pdf-bench-"));
const entry = path.join(work, "entry.ts");
fs.writeFileSync(
  entry,
  `export { buildMemoPdf } from ${JSON.stringify(path.join(ui, "src/features/kas/lib/memo-pdf.ts"))};
export { jsPDF } from "jspdf";
`,
);
const out = path.join(work, "bench.mjs");
await esbuild.build({ entryPoints: [entry], bundle: true, platform: "node", format: "esm", outfile: out, alias: { "@": path.join(ui, "src") }, nodePaths: [path.join(ui, "node_modules")], logLevel: "error" });
const { buildMemoPdf, jsPDF } = await import(pathToFileURL(out).href);

const n = (i) => ({ no: i + 1, relasi: `Relasi ${i + 1}`, jumlah: 1_000_000 + i, jumlahDibayar: 500_000 + i, tgl: "2025-01-30", tanggal: "2025-01-30T00:00:00Z" });
const many = (f) => Array.from({ length: rows }, (_, i) => ({ ...n(i), ...f(i) }));
const report = {
  danaMasuk: many(() => ({ asalDana: "Ambil Modal", keterangan: "Modal bank" })),
  danaKeluarModal: many(() => ({ keterangan: "Alokasi" })),
  danaKeluarReflasTunai: many(() => ({ keterangan: "Bayar nota" })),
  pengeluaranOperasional: many((i) => ({ kategoriNama: "ATK", keterangan: "Kertas", buktiFile: i % 2 ? "/uploads/a.png" : null })),
  transferKeluarReflas: many((i) => ({ namaRekening: "BRI 123", jenisTransfer: "Transfer", tanggalNota: "2025-01-29", buktiFile: i % 2 ? "/uploads/b.png" : null })),
  transferInternal: many(() => ({ namaRekening: "BCA 9", jenisTransfer: "Transfer Keluar Non-TBS" })),
  realisasi: [{ isDefaultKategori: true, selisih: -10_188_000 }],
  summary: { saldoKas: 160_188_000, jumlahUangYangAda: 150_000_000 },
};
const input = { tanggal: "2025-01-30", debitur: "PT Sawit Jaya", approval: { approvedByNama: "Pemilik", approvedAt: "2025-01-30T09:00:00Z", catatan: null } };

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const time = async (f) => {
  const t0 = performance.now();
  const bytes = await f();
  return { ms: performance.now() - t0, size: bytes.byteLength };
};
const oneLine = async () => {
  const doc = new jsPDF({ orientation: "portrait", unit: "mm", format: "a4" });
  doc.text("LAPORAN HARIAN", 15, 12);
  return new Uint8Array(doc.output("arraybuffer"));
};
// The first of each warms the module; then they alternate.
await buildMemoPdf(report, input);
await oneLine();
const memo = [], line = [];
for (let i = 0; i < runs; i++) {
  memo.push(await time(() => buildMemoPdf(report, input)));
  line.push(await time(oneLine));
}
fs.rmSync(work, { recursive: true, force: true });
console.log(`memo: ${rows} rows in each of the 6 tables; ${runs} runs of each after one warm-up`);
console.log(`one-line document (jsPDF text + output): median ${median(line.map((r) => r.ms)).toFixed(1)} ms, ${line[0].size} bytes`);
console.log(`memo (buildMemoPdf): median ${median(memo.map((r) => r.ms)).toFixed(1)} ms, max ${Math.max(...memo.map((r) => r.ms)).toFixed(1)} ms, ${memo[0].size} bytes`);
