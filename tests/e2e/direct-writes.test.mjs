// The screens' own writes to the server that move money, each through its screen against the
// stand-in: the first answer is lost after the server applied the write, the user is told the
// outcome is unknown, presses the same button again, and the server holds one record. Both
// presses carry the same idempotency key.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { control, launch, signedIn as signedInWith, standin, standinToken, waitForToast } from "./harness.mjs";

const UNKNOWN = "Koneksi terputus sebelum server menjawab. Periksa data sebelum mengulang.";
const PT = "5b0c2f9e-1d3a-4c7e-9a41-0f6d2e8b7a01";
// The demo's e-Faktur of the reconciled BA, the tax office's number still to come.
const FAKTUR = "f0a1b2c3-d4e5-4f60-8a7b-9c0d1e2f3a01";

let browser;
let token;
before(async () => {
  browser = await launch();
  token = await standinToken();
});
after(async () => {
  await browser?.close();
});

const signedIn = (route) => signedInWith(browser, { route, viewport: { width: 1400, height: 1000 } });
async function serverGet(route) {
  const r = await fetch(`${standin.url}${route}`, { headers: { Authorization: `Bearer ${token}` } });
  const body = await r.json();
  return body.data;
}
const rows = (v) => (Array.isArray(v) ? v : (v?.data ?? []));
const pool = () => serverGet(`/buku-kas/mill-payments/pool/${PT}`);

async function toast(page, text) {
  const r = await waitForToast(page, text);
  assert.ok(r.ok, `${text}: ${JSON.stringify(r.seen)}`);
}

/**
 * The next `method` request to a path `matches` reaches the server, which applies it; its answer
 * never reaches the page. The keys of every such request are collected.
 */
async function loseFirstAnswer(page, method, matches) {
  const keys = [];
  page.on("request", (r) => {
    if (r.method() === method && matches(new URL(r.url()).pathname)) keys.push(r.headers()["idempotency-key"]);
  });
  let lost = false;
  await page.route(
    (url) => matches(url.pathname),
    async (route) => {
      if (lost || route.request().method() !== method) return route.fallback();
      lost = true;
      await route.fetch();
      await route.abort("connectionreset");
    },
  );
  return keys;
}

// The server holds the record after the lost answer already, and still once after the press again.
async function lostThenPressedAgain(page, press, done, check) {
  await press();
  await toast(page, UNKNOWN);
  await check();
  await press();
  await toast(page, done);
  await check();
}

function sameKeyTwice(keys) {
  assert.equal(keys.length, 2, JSON.stringify(keys));
  assert.ok(keys[0], "the write carries a key");
  assert.equal(keys[0], keys[1]);
}

async function choosePt(page) {
  await page.click("button[role=combobox]:has-text('Pilih PT...')");
  await page.click("[role=option]:has-text('PT Sawit Makmur Sejahtera')");
}

async function pastePixel(page) {
  await control("/__test/clipboard", { image: { width: 1, height: 1, rgba: Buffer.from([0, 128, 255, 255]).toString("base64") } });
  await page.click("button:has-text('Paste')");
  await page.waitForSelector("[data-testid='bukti-chosen']");
}

// Each row: the screen, the write whose answer is lost, the action pressed twice, and the
// record the server holds once.
const table = [
  {
    name: "a mill's transfer into the pool",
    route: "/pembayaran/mill",
    method: "POST",
    path: (p) => p === "/buku-kas/mill-payments",
    async arrange(page) {
      await choosePt(page);
      await page.waitForSelector("[data-testid='pool-sisa']");
      await page.fill("#transfer-jumlah", "250000");
      await page.fill("#transfer-keterangan", "Transfer hilang jawaban");
      await pastePixel(page);
    },
    press: (page) => page.click("button:has-text('Simpan Pembayaran')"),
    done: "Pembayaran dari mill berhasil dicatat",
    async check() {
      const mine = ((await pool()).topUps ?? []).filter((t) => t.keterangan === "Transfer hilang jawaban");
      assert.equal(mine.length, 1, JSON.stringify(mine));
      assert.equal(mine[0].jumlah, 250000);
    },
  },
  {
    name: "a transfer deleted",
    route: "/pembayaran/mill",
    method: "DELETE",
    path: (p) => p.startsWith("/buku-kas/mill-payments/") && !p.includes("/pool/"),
    async arrange(page) {
      await choosePt(page);
      const row = page.locator("[data-testid='transfer-row']", { hasText: "Transfer hilang jawaban" });
      await row.locator("button:has-text('Hapus')").click();
    },
    press: (page) => page.click("[role=alertdialog] button:has-text('Hapus')"),
    done: "Transfer dihapus",
    async check() {
      const mine = ((await pool()).topUps ?? []).filter((t) => t.keterangan === "Transfer hilang jawaban");
      assert.equal(mine.length, 0);
    },
  },
  {
    name: "the pool allocated to a BA by hand",
    route: "/pembayaran/mill",
    method: "POST",
    path: (p) => p.endsWith("/allocate"),
    async arrange(page, state) {
      state.before = (await pool()).poolSisa;
      await choosePt(page);
      await page.click("button:has-text('Manual')");
      await page.click("[role=dialog] button[role=combobox]:has-text('Pilih BA...')");
      await page.click("[role=option]:has-text('3.4jt')");
      await page.fill("#alokasi-jumlah", "2500000");
      await page.waitForSelector("[data-testid='snap-preview']:has-text('Akan nutup 1 reflas = Rp 2.215.000')");
    },
    press: (page) => page.click("[role=dialog] button:has-text('Alokasikan Rp 2.215.000 (1 reflas)')"),
    done: "Alokasi Rp 2.215.000 ke BA (1 reflas)",
    async check(state) {
      assert.equal((await pool()).poolSisa, state.before - 2215000);
    },
  },
  {
    name: "a BA's allocation released",
    route: "/pembayaran/mill",
    method: "POST",
    path: (p) => p.endsWith("/release"),
    async arrange(page, state) {
      state.before = (await pool()).poolSisa;
      await choosePt(page);
      await page.click("[data-testid='allocation-row'] button:has-text('Lepas')");
    },
    press: (page) => page.click("[role=alertdialog] button:has-text('Lepas alokasi')"),
    done: "Alokasi BA dilepas",
    async check(state) {
      assert.equal((await pool()).poolSisa, state.before + 2215000);
    },
  },
  {
    name: "the pool allocated automatically",
    route: "/pembayaran/mill",
    method: "POST",
    path: (p) => p.endsWith("/auto-allocate"),
    async arrange(page, state) {
      state.before = await pool();
      state.preview = await serverGet(`/buku-kas/mill-payments/pool/${PT}/preview-auto-allocate?komponen=keduanya`);
      assert.ok(state.preview.totalDelta > 0, JSON.stringify(state.preview));
      await choosePt(page);
      await page.click("button:has-text('Auto alokasi')");
      await page.waitForSelector("[data-testid='auto-preview']");
    },
    press: (page) => page.click("button:has-text('Konfirmasi auto alokasi')"),
    done: "Auto alokasi Rp ",
    async check(state) {
      assert.equal((await pool()).poolSisa, state.before.poolSisa - state.preview.totalDelta);
    },
  },
  {
    name: "a wrong payment confirmed into a receivable",
    route: "/berita-acara/salah-bayar",
    method: "POST",
    path: (p) => p.endsWith("/confirm"),
    async arrange(page) {
      const row = page.locator("[data-testid='salah-bayar-row']", { hasText: "RF-MP-003" });
      await row.locator("button:has-text('ACC → Piutang')").click();
      await page.fill("#sb-note", "jawaban hilang");
    },
    press: (page) => page.click("button:has-text('ACC → Buat Piutang')"),
    done: "Salah bayar dikonfirmasi",
    async check() {
      const ledger = rows(await serverGet("/buku-kas/utang-piutang?pihakType=supplier&status=aktif&limit=100"));
      assert.equal(ledger.filter((e) => e.sumber === "salah_bayar").length, 1, JSON.stringify(ledger));
    },
  },
  {
    name: "an asset other than cash added",
    route: "/buku-kas/aset-non-kas",
    method: "POST",
    path: (p) => p === "/buku-kas/aset-non-kas",
    async arrange(page) {
      await page.waitForSelector("[data-testid='aset-card']");
      await page.click("button:has-text('Tambah Aset')");
      await page.fill("#aset-nama", "Timbangan hilang jawaban");
      await page.fill("#aset-nominal", "12000000");
    },
    press: (page) => page.click("[data-testid='aset-dialog'] button:has-text('Tambah')"),
    done: "Aset ditambahkan",
    async check() {
      const mine = rows(await serverGet("/buku-kas/aset-non-kas?limit=100")).filter((a) => a.nama === "Timbangan hilang jawaban");
      assert.equal(mine.length, 1, JSON.stringify(mine));
    },
  },
];

for (const row of table) {
  test(`${row.name}: a lost answer, then the same action pressed again, is one record on the server`, async () => {
    const { context, page } = await signedIn(row.route);
    try {
      const state = {};
      await row.arrange(page, state);
      const keys = await loseFirstAnswer(page, row.method, row.path);
      await lostThenPressedAgain(page, () => row.press(page), row.done, () => row.check(state));
      sameKeyTwice(keys);
    } finally {
      await context.close();
    }
  });
}

// ---- rights ----------------------------------------------------------------------------------

const as = standinToken;

test("every direct write is refused to a user without its right, by the right's name, and stores nothing", async () => {
  const staff = await as("staff");
  const ba = rows(await serverGet(`/berita-acara?ptId=${PT}&limit=10`))[0];
  const cases = rows(await serverGet("/salah-bayar"));
  const aset = rows(await serverGet("/buku-kas/aset-non-kas?limit=100"));
  const transfers = (await pool()).topUps ?? [];
  assert.ok(ba && cases[0] && aset[0] && transfers[0], "the demo holds a BA, a wrong payment, an asset and a transfer");
  // A document of the owner's, for the writes of one.
  const made = await fetch(`${standin.url}/buku-kas/dokumen`, {
    method: "POST",
    headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json", "Idempotency-Key": "hak-dokumen-pemilik" },
    body: JSON.stringify({ nama: "Akta", kategori: "legal", filePath: "/uploads/akta.pdf", fileType: "pdf", fileSize: 1, tags: [], keterangan: null }),
  });
  const dokumen = (await made.json()).data;
  assert.ok(dokumen?.id, "the owner keeps a document");
  const poolPath = `/buku-kas/mill-payments/pool/${PT}`;
  const writes = [
    ["POST", "/buku-kas/mill-payments", { ptId: PT, millId: null, tanggal: "2026-12-01", jumlah: 1, keterangan: null, buktiPath: "/uploads/x.png" }, "report:tagihan-mill"],
    ["DELETE", `/buku-kas/mill-payments/${transfers[0].id}`, undefined, "report:tagihan-mill"],
    ["POST", `${poolPath}/allocate`, { beritaAcaraId: ba.id, jumlah: 1, komponen: "keduanya" }, "report:tagihan-mill"],
    ["POST", `${poolPath}/ba/${ba.id}/release`, undefined, "report:tagihan-mill"],
    ["POST", `${poolPath}/auto-allocate?komponen=keduanya`, undefined, "report:tagihan-mill"],
    ["POST", `/salah-bayar/${cases[0].id}/confirm`, { catatan: null }, "ba:salah-bayar"],
    ["POST", `/salah-bayar/${cases[0].id}/resolve`, { catatan: null }, "ba:salah-bayar"],
    ["DELETE", `/salah-bayar/${cases[0].id}`, undefined, "ba:salah-bayar"],
    ["POST", "/buku-kas/aset-non-kas", { nama: "x", nominal: 1, tanggalPerolehan: null, status: "aktif", keterangan: null }, "buku-kas:modal-write"],
    ["PATCH", `/buku-kas/aset-non-kas/${aset[0].id}`, { nominal: 1 }, "buku-kas:modal-write"],
    ["DELETE", `/buku-kas/aset-non-kas/${aset[0].id}`, undefined, "buku-kas:modal-write"],
    ["POST", "/buku-kas/dokumen", { nama: "x", kategori: "lainnya", filePath: "/uploads/x.pdf", fileType: "pdf", fileSize: 1, tags: [], keterangan: null }, "buku-kas:dokumen-write"],
    ["PATCH", `/buku-kas/dokumen/${dokumen.id}`, { nama: "x", kategori: "legal", tags: [], keterangan: null }, "buku-kas:dokumen-write"],
    ["DELETE", `/buku-kas/dokumen/${dokumen.id}`, undefined, "buku-kas:dokumen-write"],
    ["PATCH", `/berita-acara/faktur-pajak/${FAKTUR}`, { noFakturPajakDjp: "010.000-26.00000001" }, "report:faktur-pajak"],
    ["POST", "/reports/approve", { jenisLaporan: "harian", tanggalLaporan: "2026-12-01", referensiId: null, catatan: null }, "report:approve"],
    ["POST", "/reports/unapprove", { jenisLaporan: "harian", tanggalLaporan: "2026-12-01", referensiId: null }, "report:approve"],
    ["PATCH", `/berita-acara/${ba.id}/ppn-pph`, { ppnPercent: 11, pphPercent: 0.25 }, "ba:reconcile"],
    ["DELETE", `/berita-acara/${ba.id}/duplicate`, undefined, "ba:reconcile"],
    ["POST", `/berita-acara/${ba.id}/merge-duplicates`, { sourceBaIds: [] }, "ba:reconcile"],
    ["POST", "/berita-acara/ceklist-pembayaran-mill", { ptId: PT, reflasIds: [], tanggalVerifikasi: "2026-12-01", tahun: 2026 }, "report:checklist-pembayaran"],
  ];
  const snapshot = async () =>
    JSON.stringify([await pool(), await serverGet("/salah-bayar"), await serverGet("/buku-kas/aset-non-kas?limit=100"), await serverGet("/buku-kas/dokumen"), await serverGet(`/berita-acara?ptId=${PT}&limit=10`), await serverGet(`/berita-acara/faktur-pajak-tagihan/${FAKTUR}`)]);
  const before = await snapshot();
  const wrong = [];
  for (const [method, path, body, right] of writes) {
    const r = await fetch(`${standin.url}${path}`, {
      method,
      headers: { Authorization: `Bearer ${staff}`, "Content-Type": "application/json", "Idempotency-Key": `hak-${method}-${path}` },
      ...(body === undefined ? {} : { body: JSON.stringify(body) }),
    });
    const answer = await r.json().catch(() => ({}));
    const message = answer?.error?.message ?? answer?.message;
    if (r.status !== 403 || message !== `Anda tidak memiliki akses: ${right}`) wrong.push(`${method} ${path}: ${r.status} ${message}`);
  }
  assert.deepEqual(wrong, []);
  assert.equal(await snapshot(), before, "nothing was stored");
});
