// The supplier credit screens and the debts and receivables ledger against the stand-in, in a
// browser at UTC+7: a credit entered on the full-page form, paid down by two nota deductions the
// server books, its remainder and status on the list, an edit the back end refuses; on the ledger
// a debt due today, an instalment recorded and deleted, the summary cards, a mill receivable
// stored by the mill's name and deleted.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { demoPassword, launch, shot, signedIn, standin, until } from "./harness.mjs";

// The supplier the other screens' tests leave alone: its notas and credits here are this file's.
const KOPERASI = "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b24";
const MILL = "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c11";
const ZONE = "Asia/Jakarta";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// The user's calendar day where the browser runs, as the screens write it.
const localDay = (offsetDays = 0) => new Intl.DateTimeFormat("en-CA", { timeZone: ZONE }).format(new Date(Date.now() + offsetDays * 86400000));
// The same day as the date fields show and take it.
const typedDay = (offsetDays = 0) => localDay(offsetDays).split("-").reverse().join("/");

async function toastSeen(page, text) {
  await page.waitForFunction((t) => JSON.parse(sessionStorage.getItem("e2e-toasts") ?? "[]").some((x) => x.includes(t)), text);
}

async function signedInAt(route, ready) {
  const { context, page } = await signedIn(browser, { route, timezoneId: ZONE });
  await page.waitForSelector(ready);
  return { context, page };
}

// ---- arranging what the server does: notas whose deductions pay the credit down ---------------

async function tokenOf(username) {
  const r = await fetch(`${standin.url}/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ username, password: demoPassword }),
  });
  return (await r.json()).data.accessToken;
}

async function rest(token, method, route, body) {
  const r = await fetch(`${standin.url}${route}`, {
    method,
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await r.json();
  assert.ok(r.ok, `${method} ${route}: ${r.status} ${JSON.stringify(answer)}`);
  return answer.data;
}

// A nota of one new delivery with a credit deduction, approved and ready to pay: the server's
// own approval setting asks for one approval.
async function approvedNota(owner, admin, kreditId, nominal) {
  await rest(owner, "PUT", "/kas/settings/approval", { value: JSON.stringify({ requiredApprovals: 1 }) });
  const nota = await rest(owner, "POST", "/notas", {
    tanggalNota: localDay(),
    supplierId: KOPERASI,
    status: "draft",
    reflasBaru: [{ noReflas: `E2E-KR-${Date.now()}`, tanggalReflas: localDay(), millId: MILL, bruto: 2000, gradingPersen: 0, hargaTbs: 3000, supir: "", noPolisi: "", noSuratJalan: "" }],
    potongan: [{ jenisPotongan: "Angsuran Kredit", keterangan: "", nominal, kreditId }],
  });
  await rest(admin, "POST", `/notas/${nota.id}/approve`, {});
  return nota.id;
}

const pay = (owner, notaId, potongan) =>
  rest(owner, "POST", `/notas/${notaId}/pembayaran`, { jumlahBayar: 100000, metodeBayar: "cash", tanggalBayar: localDay(), potongan });

// ---- the credit screens ---------------------------------------------------------------------------

const kreditRow = (page, jenis) => page.locator("[data-testid='list-table'] tbody tr", { hasText: jenis });

async function cells(row) {
  return row.locator("td").allTextContents();
}

test("a credit entered on the form is paid down by nota deductions until it is paid off", async () => {
  const jenis = `Pupuk Urea ${Date.now() % 100000}`;
  // The credit screens have no menu entry: the window reaches them from the dashboard's credit
  // card, through the credit report.
  const { context, page } = await signedInAt("/", "[data-testid='stat-Kredit Aktif'] button");
  await page.click("[data-testid='stat-Kredit Aktif'] button");
  await page.waitForSelector("h1:has-text('Laporan Kredit Relasi')");
  await page.click("button:has-text('Kredit Relasi')");
  await page.waitForSelector("h1:text-is('Kredit Relasi')");
  await page.click("button:has-text('Input Kredit')");
  await page.waitForSelector("text=Form Input Kredit");

  // Refused while empty, with each field's own sentence.
  await page.click("button:has-text('Simpan Kredit')");
  await page.waitForSelector("text=Relasi harus dipilih");
  assert.ok(await page.isVisible("text=Jenis kredit harus diisi"));
  assert.ok(await page.isVisible("text=Nilai awal wajib diisi"));

  await page.fill("input[placeholder='Contoh: Pupuk, Pinjaman Uang, dll']", jenis);
  const amount = page.locator("input[name=nilaiAwal]");
  await amount.pressSequentially("Rp 1.500.000");
  assert.equal(await amount.inputValue(), "1.500.000");
  assert.match(await page.textContent("[data-testid='terbilang']"), /Satu Juta Lima Ratus Ribu Rupiah/);
  await page.click("button[role=combobox]:has-text('Pilih supplier')");
  await page.click("[role=option]:has-text('Koperasi Tani Maju')");
  await page.waitForSelector("[role=listbox]", { state: "detached" });
  assert.match(await page.textContent("button[role=combobox]"), /Koperasi Tani Maju/);
  await shot(page, "kredit-create", { fullPage: true });
  await page.click("button:has-text('Simpan Kredit')");
  await page.waitForURL((u) => u.pathname === "/kredit" || u.pathname === "/kredit/");
  await toastSeen(page, "Kredit berhasil ditambahkan");
  await kreditRow(page, jenis).waitFor();
  let row = await cells(kreditRow(page, jenis));
  assert.equal(row[0], "Koperasi Tani Maju");
  assert.deepEqual(row.slice(3, 7).map((t) => t.replace(/\s/g, " ")), ["Rp 1.500.000", "Rp 0", "Rp 1.500.000", "Aktif"]);

  // The server books the deductions of two payments against the credit.
  const owner = await tokenOf("owner");
  const kredit = (await rest(owner, "GET", `/kredits?search=${encodeURIComponent(jenis)}`)).find((k) => k.jenisKredit === jenis);
  assert.ok(kredit, "the credit reached the server");
  const admin = await tokenOf("admin");
  const notaId = await approvedNota(owner, admin, kredit.id, 500000);
  await pay(owner, notaId, []);
  await page.reload();
  await kreditRow(page, jenis).waitFor();
  row = await cells(kreditRow(page, jenis));
  assert.deepEqual(row.slice(3, 7).map((t) => t.replace(/\s/g, " ")), ["Rp 1.500.000", "Rp 500.000", "Rp 1.000.000", "Aktif"]);

  await pay(owner, notaId, [{ jenisPotongan: "Angsuran Kredit", keterangan: "", nominal: 1000000, kreditId: kredit.id }]);
  await page.reload();
  await kreditRow(page, jenis).waitFor();
  row = await cells(kreditRow(page, jenis));
  assert.deepEqual(row.slice(3, 7).map((t) => t.replace(/\s/g, " ")), ["Rp 1.500.000", "Rp 1.500.000", "Rp 0", "Lunas"]);

  // "Aktif" hides the paid-off credit; pressing it again lifts the filter.
  await page.click("button:has-text('Aktif')");
  await page.waitForFunction((j) => ![...document.querySelectorAll("[data-testid='list-table'] tbody tr")].some((tr) => tr.textContent.includes(j)), jenis);
  await page.click("button:has-text('Aktif')");
  await kreditRow(page, jenis).waitFor();
  await shot(page, "kredit-list", { fullPage: true });

  // An edit below what was already deducted is the back end's refusal; the dialog stays open.
  await kreditRow(page, jenis).click({ button: "right" });
  await page.click("[role=menuitem]:has-text('Edit')");
  await page.waitForSelector("text=Ubah informasi kredit");
  await page.fill("[role=dialog] input[type=number]", "1000000");
  await page.click("[role=dialog] button:has-text('Update')");
  await toastSeen(page, "Total terpotong tidak boleh lebih dari nilai awal");
  assert.ok(await page.isVisible("text=Ubah informasi kredit"));
  await page.fill("[role=dialog] textarea", "lunas lewat nota");
  await page.fill("[role=dialog] input[type=number]", "1500000");
  await page.click("[role=dialog] button:has-text('Update')");
  await toastSeen(page, "Kredit berhasil diupdate");
  await page.waitForSelector("[role=dialog]", { state: "detached" });
  await page.waitForFunction((j) => [...document.querySelectorAll("[data-testid='list-table'] tbody tr")].some((tr) => tr.textContent.includes(j) && tr.textContent.includes("lunas lewat nota")), jenis);
  row = await cells(kreditRow(page, jenis));
  assert.deepEqual(row.slice(4, 7).map((t) => t.replace(/\s/g, " ")), ["Rp 1.500.000", "Rp 0", "Lunas"]);
  await context.close();
});

// ---- the ledger -----------------------------------------------------------------------------------

const ledgerRow = (page, name) => page.locator("[data-testid='utang-piutang-table'] tbody tr", { hasText: name });
// The summary cards as {utang: [count, rupiah], piutang: [count, rupiah]}.
async function cards(page) {
  const text = (await page.textContent("[data-testid='outstanding']")).replace(/\s/g, " ");
  const read = (kind) => {
    const m = new RegExp(`Outstanding ${kind} \\((\\d+)\\)Rp ([\\d.]+)`).exec(text);
    assert.ok(m, text);
    return [Number(m[1]), Number(m[2].replace(/\./g, ""))];
  };
  return { utang: read("Utang"), piutang: read("Piutang") };
}

// Waits until the cards show `before` moved by the given counts and amounts.
async function cardsMoved(page, before, du, dp) {
  const want = { utang: [before.utang[0] + du[0], before.utang[1] + du[1]], piutang: [before.piutang[0] + dp[0], before.piutang[1] + dp[1]] };
  await until(async () => JSON.stringify(await cards(page)) === JSON.stringify(want));
  assert.deepEqual(await cards(page), want);
}

async function pickParty(page, label, option) {
  await page.click(`[role=dialog] button[role=combobox]:has-text('${label}')`);
  await page.click(`[role=option]:has-text('${option}')`);
}

test("the ledger: a debt due today, an instalment recorded and deleted, paid off in full; a mill receivable deleted", async () => {
  const { context, page } = await signedInAt("/buku-kas/utang-piutang", "[data-testid='utang-piutang-table']");
  await page.waitForSelector("[data-testid='utang-piutang-table'] tbody tr:not(:has(.animate-pulse))");
  const before = await cards(page);

  await page.click("button:has-text('Catat Baru')");
  await page.waitForSelector("text=Catat Utang / Piutang");
  await page.click("[role=dialog] button:has-text('Simpan')");
  await toastSeen(page, "Pilih pihak (supplier/mill) dulu");
  await pickParty(page, "Cari supplier...", "Budi Santoso");
  await page.click("[role=dialog] button:has-text('Simpan')");
  await toastSeen(page, "Nominal harus > 0");
  await page.fill("#up-nominal", "2000000");
  assert.equal(await page.inputValue("#up-nominal"), "2.000.000");
  assert.equal(await page.inputValue("#up-tanggal"), typedDay());
  await page.fill("#up-jatuh-tempo", typedDay());
  await page.fill("#up-keterangan", "  dana talangan pupuk  ");
  await page.click("[role=dialog] button:has-text('Simpan')");
  await toastSeen(page, "Tersimpan");
  await ledgerRow(page, "Budi Santoso").waitFor();
  // Due on the user's own today: no days left, not overdue.
  assert.match(await ledgerRow(page, "Budi Santoso").textContent(), /\(0h\)/);
  assert.equal(await ledgerRow(page, "Budi Santoso").locator("[data-due]").getAttribute("data-due"), "soon");
  await cardsMoved(page, before, [1, 2000000], [0, 0]);

  // A receivable from a mill is stored under the mill's own name.
  await page.click("button:has-text('Catat Baru')");
  await page.click("[role=dialog] [aria-label='Jenis']");
  await page.click("[role=option]:has-text('Piutang (dipiutangkan)')");
  await page.click("[role=dialog] [aria-label='Pihak']");
  await page.click("[role=option]:has-text('Mill')");
  await pickParty(page, "Cari mill...", "PKS-SMS — PKS Sungai Mandau");
  await page.fill("#up-nominal", "300000");
  await page.fill("#up-jatuh-tempo", typedDay(-1));
  await page.click("[role=dialog] button:has-text('Simpan')");
  await page.waitForSelector("[role=dialog]", { state: "detached" });
  await ledgerRow(page, "PKS Sungai Mandau").waitFor();
  assert.doesNotMatch(await ledgerRow(page, "PKS Sungai Mandau").textContent(), /PKS-SMS —/);
  assert.match(await ledgerRow(page, "PKS Sungai Mandau").textContent(), /\(-1h\)/);
  await cardsMoved(page, before, [1, 2000000], [1, 300000]);
  await shot(page, "utang-piutang", { fullPage: true });

  // An instalment, capped at the remainder while typed.
  await ledgerRow(page, "Budi Santoso").click();
  await page.waitForSelector("text=Utang ke Budi Santoso");
  await page.click("[role=tab]:has-text('Cicilan (0)')");
  await page.waitForSelector("text=Belum ada cicilan.");
  await page.click("[role=dialog] button:has-text('Catat Pembayaran')");
  await page.waitForSelector("text=Sisa saat ini:");
  await page.fill("#cicilan-nominal", "9999999");
  assert.equal(await page.inputValue("#cicilan-nominal"), "2.000.000");
  await page.fill("#cicilan-nominal", "500000");
  assert.match(await page.textContent("[data-testid='cicilan-preview']"), /Sisa setelah bayarRp\s1\.500\.000/);
  await page.fill("#cicilan-catatan", "transfer BRI");
  await page.click("[role=dialog] button:has-text('Catat Pembayaran') >> nth=-1");
  await toastSeen(page, "Pembayaran dicatat");
  await page.waitForSelector("[role=tab]:has-text('Cicilan (1)')");
  await page.waitForSelector("[data-testid='cicilan-list'] >> text=transfer BRI");
  await shot(page, "utang-piutang-detail", { fullPage: true });
  await page.click("[role=dialog] button:has-text('Tutup')");
  await cardsMoved(page, before, [1, 1500000], [1, 300000]);
  assert.match(await ledgerRow(page, "Budi Santoso").textContent(), /Rp\s1\.500\.000dari Rp\s2\.000\.000/);

  // Deleting the instalment gives the amount back.
  await ledgerRow(page, "Budi Santoso").click();
  await page.click("[role=tab]:has-text('Cicilan (1)')");
  await page.click("[aria-label='Hapus cicilan']");
  await toastSeen(page, "Cicilan dihapus");
  await page.waitForSelector("[role=tab]:has-text('Cicilan (0)')");
  await cardsMoved(page, before, [1, 2000000], [1, 300000]);

  // The whole remainder closes the entry; the active view no longer lists it.
  await page.click("[role=dialog] button:has-text('Catat Pembayaran')");
  await page.click("button:has-text('Isi penuh sisa (Rp 2.000.000)')");
  assert.match(await page.textContent("[data-testid='cicilan-preview']"), /Lunas ✓/);
  await page.click("[role=dialog] button:has-text('Catat Pembayaran') >> nth=-1");
  await toastSeen(page, "Lunas! 🎉");
  await page.keyboard.press("Escape");
  await cardsMoved(page, before, [0, 0], [1, 300000]);
  assert.equal(await ledgerRow(page, "Budi Santoso").count(), 0);

  // Deleting the receivable, after its confirmation.
  await ledgerRow(page, "PKS Sungai Mandau").click();
  await page.waitForSelector("text=Piutang dari PKS Sungai Mandau");
  await page.click("[role=dialog] button:has-text('Hapus')");
  await page.waitForSelector("text=Hapus catatan?");
  assert.match(await page.textContent("[role=alertdialog]"), /Piutang ke PKS Sungai Mandau beserta semua log cicilannya akan dihapus permanen\./);
  await page.click("[role=alertdialog] button:has-text('Ya, hapus')");
  await toastSeen(page, "Dihapus");
  await cardsMoved(page, before, [0, 0], [0, 0]);
  await context.close();
});
