#!/usr/bin/env node
// The mill billing screens' exports (not a timed test): the production PDF of a month of 500
// deliveries and the payment checklist's workbook of 12 months × 40 rows, each beside
// JSON.stringify of the same rows in the same run. Usage: node bench/mill_billing_export.mjs [RUNS]
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const ui = path.join(here, "../ui");
const req = createRequire(path.join(ui, "package.json"));
const esbuild = req("esbuild");
const runs = Number(process.argv[2] ?? 5);

const work = fs.mkdtempSync(path.join(os.tmpdir(), "mill-billing-bench-"));
const entry = path.join(work, "entry.ts");
const src = (p) => JSON.stringify(path.join(ui, "src", p));
fs.writeFileSync(
  entry,
  `export { buildProduksiPdf } from ${src("features/laporan/lib/produksi-export.ts")};
export { buildChecklistWorkbook } from ${src("features/pembayaran-mill/lib/checklist-workbook.ts")};
`,
);
const out = path.join(work, "bench.mjs");
await esbuild.build({
  entryPoints: [entry],
  bundle: true,
  platform: "node",
  format: "esm",
  outfile: out,
  alias: { "@": path.join(ui, "src") },
  nodePaths: [path.join(ui, "node_modules")],
  banner: { js: "import { createRequire as __cr } from 'node:module'; const require = __cr(import.meta.url);" },
  logLevel: "error",
});
const { buildProduksiPdf, buildChecklistWorkbook } = await import(out);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
async function timed(f) {
  const t0 = performance.now();
  await f();
  return performance.now() - t0;
}

const produksi = {
  ptNama: "PT Sawit Makmur Sejahtera",
  periodeFrom: "2025-03-01",
  periodeTo: "2025-03-31",
  rows: Array.from({ length: 500 }, (_, i) => ({
    no: i + 1,
    noReflas: `RF-2503-${String(i).padStart(4, "0")}`,
    tanggal: `2025-03-${String(1 + (i % 31)).padStart(2, "0")}`,
    sopir: `Supir ${i % 40}`,
    supplierNama: `Relasi ${i % 25}`,
    bruto: 8000 + i,
    gradPersen: 2.5,
    gradKg: 200 + (i % 10),
    netto: 7800 + i,
    hargaKontrak: 2850,
    dpp: (7800 + i) * 2850,
    dppBayangan: (7790 + i) * 2850,
    ppn: Math.ceil((7800 + i) * 2850 * 0.11),
    pph: Math.ceil((7800 + i) * 2850 * 0.0025),
    jumlahTagihan: (7800 + i) * 2850 * 1.1075,
    baStatus: i % 3 ? "ada" : "belum",
    nettoBA: i % 3 ? 7790 + i : null,
    selisihNetto: i % 3 ? -10 : null,
  })),
  grandTotalDpp: 1,
  grandTotalDppBayangan: 1,
  grandTotalPpn: 1,
  grandTotalPph: 1,
  grandTotalJumlahTagihan: 1,
  totalSelisihNetto: -3330,
  totalReflasWithBA: 333,
  totalReflasWithoutBA: 167,
};
const approval = { approvedByNama: "Pemilik Usaha", approvedAt: "2025-04-02T08:15:00Z", catatan: "OK" };

const months = Array.from({ length: 12 }, (_, m) => ({
  bulan: m + 1,
  bulanNama: ["Januari", "Februari", "Maret", "April", "Mei", "Juni", "Juli", "Agustus", "September", "Oktober", "November", "Desember"][m],
  rows: Array.from({ length: 40 }, (_, i) => ({
    no: i + 1,
    periode: `${i + 1}-${i + 2}`,
    dpp: 22_000_000.4 + i,
    dppBayangan: 21_900_000 + i,
    ppn: 2_420_000.2,
    pph: 55_000.1,
    jumlah: 24_365_000.5,
    penyesuaian: i % 5 ? 0 : 1000,
    ceklisSudah: i % 3,
    ceklisTotal: 3,
    selisih: i % 7,
  })),
  totalDpp: 880_000_000,
  totalDppBayangan: 876_000_000,
  totalPpn: 96_800_000,
  totalPph: 2_200_000,
  totalJumlah: 974_600_000,
  totalSelisih: 120,
  totalCeklisSudah: 40,
  totalCeklisReflas: 120,
}));
const checklist = {
  ptNama: "PT Sawit Makmur Sejahtera",
  tahun: 2025,
  sisaUangUntukCeklis: 0,
  totalPembayaranManual: 0,
  totalSudahDialokasi: 0,
  historyPembayaran: Array.from({ length: 24 }, (_, i) => ({ tanggal: `2025-${String(1 + (i % 12)).padStart(2, "0")}-15`, jumlah: 50_000_000, reflasNoReflas: [] })),
  months,
};

const pdf = [], pdfJson = [], book = [], bookJson = [];
let pdfBytes = 0, bookBytes = 0;
for (let i = 0; i < runs; i++) {
  pdfJson.push(await timed(() => JSON.stringify(produksi.rows)));
  pdf.push(await timed(async () => (pdfBytes = (await buildProduksiPdf(produksi, "PKS-SMS", approval)).output("arraybuffer").byteLength)));
  bookJson.push(await timed(() => JSON.stringify(months)));
  book.push(await timed(async () => (bookBytes = (await buildChecklistWorkbook(checklist)).byteLength)));
}
fs.rmSync(work, { recursive: true, force: true });
console.log(`${runs} runs of each (the first one includes loading the libraries)`);
console.log(`production PDF, 500 deliveries: median ${median(pdf).toFixed(0)} ms (first ${pdf[0].toFixed(0)} ms), ${(pdfBytes / 1024).toFixed(0)} KiB; JSON.stringify of the rows: median ${median(pdfJson).toFixed(2)} ms`);
console.log(`checklist workbook, 12 months × 40 rows: median ${median(book).toFixed(0)} ms (first ${book[0].toFixed(0)} ms), ${(bookBytes / 1024).toFixed(0)} KiB; JSON.stringify of the months: median ${median(bookJson).toFixed(2)} ms`);
