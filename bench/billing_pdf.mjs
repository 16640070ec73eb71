#!/usr/bin/env node
// The mill billing PDF (not a timed test): the hub's "UPDATE TAGIHAN PEMBAYARAN TBS" of 1,000
// reflas over three mills beside the same of 100, built with the screen's own builder
// (jspdf + jspdf-autotable) in Node.
// Usage: node bench/billing_pdf.mjs [RUNS]
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const ui = path.join(here, "../ui");
const esbuild = createRequire(path.join(ui, "package.json"))("esbuild");
const runs = Number(process.argv[2] ?? 5);

const work = fs.mkdtempSync(path.join(os.tmpdir(), "billing-pdf-bench-"));
const out = path.join(work, "bench.mjs");
await esbuild.build({
  entryPoints: [path.join(ui, "src/features/pembayaran-mill/lib/billing-pdf.ts")],
  bundle: true,
  platform: "node",
  format: "esm",
  outfile: out,
  alias: { "@": path.join(ui, "src") },
  nodePaths: [path.join(ui, "node_modules")],
  logLevel: "error",
});
const { buildBillingPdf } = await import(pathToFileURL(out).href);

function detail(reflas) {
  const mills = ["PKS-SMS", "PKS-KDS", "PKS-DRI"].map((kode, m) => {
    const items = [];
    for (let i = m; i < reflas; i += 3) {
      const netto = 4000 + (i % 900);
      const dpp = netto * 2650;
      const ppn = Math.ceil(dpp * 0.11);
      const pph = Math.ceil(dpp * 0.0025);
      items.push({ noReflas: `RF-26-${String(i).padStart(5, "0")}`, tanggal: `2026-0${1 + (i % 9)}-1${i % 10}`, netto, dpp, ppn, pph, totalTagihan: dpp + ppn - pph });
    }
    const sum = (k) => items.reduce((s, it) => s + it[k], 0);
    return { millKode: kode, millNama: `Mill ${kode}`, ppnPercent: 11, pphPercent: 0.25, rateMixed: false, items, subTotalDpp: sum("dpp"), subTotalPpn: sum("ppn"), subTotalPph: sum("pph"), subTotalTagihan: sum("totalTagihan") };
  });
  const g = (k) => mills.reduce((s, m) => s + m[k], 0);
  return {
    ptNama: "PT Sawit Makmur Sejahtera",
    periodeFrom: "2026-01-01",
    periodeTo: "2026-09-30",
    rincianPerMill: mills,
    grandTotalDpp: g("subTotalDpp"),
    grandTotalPpn: g("subTotalPpn"),
    grandTotalPph: g("subTotalPph"),
    grandTotalTagihan: g("subTotalTagihan"),
    totalDibayar: 5_000_000,
    sisaTagihan: g("subTotalTagihan") - 5_000_000,
    historyPembayaran: [{ tanggal: "2026-03-01", sumber: "Transfer mill", jumlah: 5_000_000 }],
  };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
for (const n of [100, 1000]) {
  const d = detail(n);
  await buildBillingPdf(d, { variant: "hub" }); // warm-up: module loading and fonts
  const ms = [];
  let bytes = 0;
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    bytes = (await buildBillingPdf(d, { variant: "hub" })).byteLength;
    ms.push(performance.now() - t0);
  }
  console.log(`${n} reflas over 3 mills: median ${median(ms).toFixed(0)} ms over ${runs} runs, ${(bytes / 1024).toFixed(0)} KiB`);
}
fs.rmSync(work, { recursive: true, force: true });
