// The master-data and price screens against the stand-in's demo business: row menus by
// permission, the price dialog and its margin, mill data issues, company mill assignment, the
// supplier dialog's changes, a price screen offline, and the time to show a page of 5,000
// suppliers.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { demoPassword, invokeIn, launch, pricesForToday, settled, shot, signedIn, standin, toasts } from "./harness.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// Every IPC call the page makes, with its arguments.
function recordCalls(page) {
  // (the tests' own probes through invokeIn carry no data and are skipped by `sent`)
  const calls = [];
  page.on("request", (r) => {
    if (!r.url().endsWith("/__ipc")) return;
    try {
      calls.push(JSON.parse(r.postData() ?? "{}"));
    } catch {
      // not ours
    }
  });
  return calls;
}

async function signedInAt(route, username = "owner") {
  const { context, page } = await signedIn(browser, { username, route });
  await page.waitForSelector("[data-testid='list-table']");
  return { context, page, calls: recordCalls(page) };
}

async function registered(page, cmd) {
  const r = await invokeIn(page, cmd, {});
  return !(r.ok === false && /^Command \S+ not found$/.test(r.error ?? ""));
}

// A REST session with the stand-in, for arranging data the screens cannot make yet.
async function standinToken() {
  const r = await fetch(`${standin.url}/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ username: "owner", password: demoPassword }),
  });
  return (await r.json()).data.accessToken;
}

async function standinPost(token, resource, record) {
  const r = await fetch(`${standin.url}/${resource}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
    body: JSON.stringify(record),
  });
  assert.ok(r.ok, `POST /${resource}: ${r.status}`);
}

// The record the screen sent with its last call of `cmd`.
const sent = (calls, cmd) => calls.filter((c) => c.cmd === cmd && c.args?.data).at(-1)?.args.data;

const rows = (page) => page.$$eval("[data-testid='list-table'] tbody tr", (trs) => trs.map((tr) => tr.textContent));

test("a row menu holds only the user's actions: the owner edits and deletes, a reader gets no menu", async () => {
  const owner = await signedInAt("/master/supplier");
  await owner.page.waitForSelector("text=Budi Santoso");
  await owner.page.click("text=Budi Santoso", { button: "right" });
  const items = await owner.page.$$eval("[role=menuitem]", (b) => b.map((x) => x.textContent));
  assert.deepEqual(items, ["Edit", "Hapus"]);
  assert.match(await owner.page.textContent("[data-testid='list-footer']"), /Klik kanan pada baris untuk aksi/);
  await shot(owner.page, "supplier-row-menu");
  await owner.page.keyboard.press("Escape");
  await owner.context.close();

  // The admin reads suppliers but may neither add, change nor delete them.
  const admin = await signedInAt("/master/supplier", "admin");
  await admin.page.waitForSelector("text=Budi Santoso");
  await admin.page.click("text=Budi Santoso", { button: "right" });
  assert.equal(await admin.page.$("[role=menu]"), null);
  assert.doesNotMatch(await admin.page.textContent("[data-testid='list-footer']"), /Klik kanan/);
  assert.equal(await admin.page.$("button:has-text('Tambah Relasi')"), null);
  await admin.context.close();
});

test("a TBS price for today: only digits reach the fields, a small margin warns, a supplier price above the contract is refused", async () => {
  await pricesForToday();
  const { context, page } = await signedInAt("/master/harga-tbs");
  await page.waitForSelector("text=PKS Sungai Mandau");
  await shot(page, "harga-tbs");
  await page.click("button:has-text('Tambah Harga TBS')");
  await page.waitForSelector("text=Tambah Harga TBS Baru");
  await page.click("[role=dialog] button:has-text('Pilih Mill')");
  await page.click("[role=option]:has-text('PKS-SMS - PKS Sungai Mandau')");
  // The closing mill list hands the focus back to its button: click the field once it is gone.
  await page.waitForSelector("[role=option]", { state: "detached" });
  await page.click("#hargaKontrak");
  await page.waitForFunction(() => document.activeElement?.id === "hargaKontrak");
  await page.keyboard.type("35a.00");
  assert.equal(await page.inputValue("#hargaKontrak"), "3500");
  await page.fill("#hargaKeSupplier", "3450");
  await page.waitForSelector("[data-testid='margin-box']");
  const box = await page.textContent("[data-testid='margin-box']");
  assert.match(box, /Margin \(Auto-calculate\)/);
  assert.match(box, /Rp 50 \/ kg/);
  assert.match(box, /⚠️ Margin sangat kecil, pastikan sudah benar\./);
  await shot(page, "harga-tbs-dialog");

  await page.fill("#hargaKeSupplier", "3600");
  await page.click("[role=dialog] button:has-text('Simpan')");
  await page.waitForSelector("text=Harga Kontrak harus lebih besar atau sama dengan Harga Ke Relasi");
  assert.equal(await page.$("[data-testid='margin-box']"), null);

  if (await registered(page, "save_harga_tbs")) {
    // The mill has a price for today already: a second one is refused with the reason, and the
    // dialog stays open.
    await page.fill("#hargaKeSupplier", "3450");
    await page.click("[role=dialog] button:has-text('Simpan')");
    await page.waitForFunction(
      () => JSON.parse(sessionStorage.getItem("e2e-toasts") ?? "[]").some((t) => /sudah ada\. Ubah harga yang sudah ada\.$/.test(t)),
    );
    assert.ok(await page.isVisible("[role=dialog]"));
    // Once that row is gone, the day takes the new price.
    const token = await standinToken();
    const current = await (await fetch(`${standin.url}/harga-tbs/current`, { headers: { Authorization: `Bearer ${token}` } })).json();
    const today = current.data.find((p) => p.millKode === "PKS-SMS");
    const gone = await fetch(`${standin.url}/masters/harga-tbs/${today.id}`, { method: "DELETE", headers: { Authorization: `Bearer ${token}` } });
    assert.ok(gone.ok, `DELETE today's price: ${gone.status}`);
    await page.click("[role=dialog] button:has-text('Simpan')");
    await page.waitForSelector("[role=dialog]", { state: "detached" });
    assert.ok((await toasts(page)).includes("Harga TBS berhasil ditambahkan"));
  }
  await context.close();
});

test("the raw-weight margin is always green and unlabelled", async () => {
  const { context, page } = await signedInAt("/master/harga-berat-mentah");
  await page.click("button:has-text('Tambah Harga Berat Mentah')");
  await page.fill("#hargaKontrak", "3500");
  await page.fill("#hargaKeSupplier", "3450");
  await page.waitForSelector("[data-testid='margin-box']");
  const box = await page.textContent("[data-testid='margin-box']");
  assert.doesNotMatch(box, /Auto-calculate|sangat kecil/);
  assert.match(await page.getAttribute("[data-testid='margin-box']", "class"), /green/);
  await context.close();
});

test("mills: a name written like a company's is amber, a mill without a company red, both counted; the price column shows the day in force", async () => {
  const token = await standinToken();
  await standinPost(token, "mills", { id: "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c99", kode: "TNP", nama: "Tanpa Grup", isActive: true });
  const { context, page } = await signedInAt("/master/mill");
  await page.waitForSelector("[data-testid='mill-quality-notice']");
  const notice = await page.textContent("[data-testid='mill-quality-notice']");
  assert.match(notice, /3 mill \(baris kuning\)/);
  assert.match(notice, /1 mill \(baris merah\): belum punya PT/);
  // The notice can count the new mill a moment before its row is drawn.
  await page.waitForSelector("[data-testid='list-table'] tbody tr:has-text('Tanpa Grup')");
  const tints = await page.$$eval("[data-testid='list-table'] tbody tr", (trs) => trs.map((tr) => [tr.textContent, tr.className]));
  const of = (text) => tints.find(([t]) => t.includes(text))?.[1] ?? "";
  assert.match(of("Tanpa Grup"), /bg-red-50/);
  assert.match(of("PKS Duri Raya"), /bg-amber-50/);
  assert.match(tints.find(([t]) => t.includes("Tanpa Grup"))[0], /- Belum ada PT -/);
  assert.ok(tints.some(([t]) => /Berlaku: \d{2} \w{3} \d{4}/.test(t)), "a current price with its day");
  await shot(page, "mill");
  await context.close();
});

test("company mill assignment: an edit starts from the company's own mills", async () => {
  const { context, page, calls } = await signedInAt("/master/perusahaan");
  await page.waitForSelector("text=PT Sawit Makmur Sejahtera");
  await shot(page, "perusahaan");
  await page.click("text=PT Sawit Makmur Sejahtera", { button: "right" });
  await page.click("[role=menuitem]:has-text('Edit')");
  await page.waitForSelector("text=Mill dalam Grup PT");
  await page.waitForSelector("[data-testid='mill-choices'] label");
  const count = await page.textContent("text=/mill terpilih dari/");
  assert.match(count, /^2 mill terpilih dari \d+ tersedia$/);
  await shot(page, "perusahaan-dialog");
  if (await registered(page, "save_perusahaan")) {
    await page.click("[role=dialog] button:has-text('Update')");
    await page.waitForSelector("[role=dialog]", { state: "detached" });
    assert.equal(sent(calls, "save_perusahaan").millIds.length, 2);
  }
  await context.close();
});

test("a supplier with two accounts and incentives: created, edited with only the changes sent, deleted", async (t) => {
  const { context, page, calls } = await signedInAt("/master/supplier");
  await page.click("button:has-text('Tambah Relasi')");
  await page.fill("#supplier-nama", "Relasi Uji E2E");
  await page.click("#supplier-nohp");
  await page.keyboard.type("08x12");
  assert.equal(await page.inputValue("#supplier-nohp"), "0812");
  await page.click("button:has-text('Tambah Rekening')");
  await page.click("button:has-text('Tambah Rekening')");
  await page.fill("#bank-0-nama", "bri");
  assert.equal(await page.inputValue("#bank-0-nama"), "BRI");
  await page.fill("#bank-0-norek", "123");
  await page.fill("#bank-0-atas", "relasi uji");
  await page.fill("#bank-1-nama", "BCA");
  await page.fill("#bank-1-norek", "456");
  await page.fill("#bank-1-atas", "RELASI UJI");
  await page.click("button:has-text('Tambah Default Insentif')");
  await page.click("[data-testid='insentif-row'] button:has-text('Pilih mill...')");
  await page.click("[role=option]:has-text('PKS-KDS')");
  await page.fill("#insentif-0-harga", "25");
  await settled(page); // the mill list's closing animation
  await shot(page, "supplier-dialog");
  if (!(await registered(page, "save_supplier"))) {
    t.skip("save_supplier is not in the back end yet");
    await context.close();
    return;
  }
  await page.click("[role=dialog] button:has-text('Simpan')");
  await page.waitForSelector("[role=dialog]", { state: "detached" });
  const created = sent(calls, "save_supplier");
  assert.deepEqual(created.bankAccounts.map((a) => [a.namaBank, a.action, a.isPrimary]), [["BRI", "create", true], ["BCA", "create", false]]);
  assert.equal(created.supplierDefaultInsentif.length, 1);

  await page.fill("input[placeholder='Cari nama atau no HP supplier...']", "Relasi Uji E2E");
  await page.waitForSelector("td:has-text('Relasi Uji E2E')");
  await page.click("td:has-text('Relasi Uji E2E')", { button: "right" });
  await page.click("[role=menuitem]:has-text('Edit')");
  await page.waitForSelector("text=Edit Relasi");
  // Only the address changes: no account or incentive line goes with it.
  await page.fill("#supplier-alamat", "Desa Uji Baru");
  calls.length = 0;
  await page.click("[role=dialog] button:has-text('Update')");
  await page.waitForSelector("[role=dialog]", { state: "detached" });
  const edited = sent(calls, "save_supplier");
  assert.equal(edited.alamat, "Desa Uji Baru");
  assert.deepEqual(edited.bankAccounts.filter((a) => a.action !== undefined), []);
  assert.deepEqual(edited.supplierDefaultInsentif, []);

  await page.click("td:has-text('Relasi Uji E2E')", { button: "right" });
  await page.click("[role=menuitem]:has-text('Hapus')");
  await page.click("[role=alertdialog] button:has-text('Hapus')");
  await page.waitForFunction(() => [...document.querySelectorAll("[data-sonner-toast]")].some((t) => t.textContent.includes("Relasi berhasil dihapus")));
  await context.close();
});

// How soon after its answer the page is on screen: bench/supplier_first_page.mjs.
test("a first page of 5,000 suppliers is on screen after its answer", async () => {
  // Stored in one go: 5,000 single writes to the test build's server took minutes on two cores.
  const records = Array.from({ length: 5000 }, (_, i) => ({
    nama: `Relasi Massal ${String(i).padStart(4, "0")}`,
    alamat: "Desa Uji",
    noHp: "0812",
    isActive: true,
  }));
  const seeded = await standin.control({ action: "seed", resource: "suppliers", records });
  assert.equal(seeded.data?.count, 5000, JSON.stringify(seeded));
  // The page's first list read: its answer and the first page of rows on screen after it.
  const { context, page } = await signedInAt("/master/supplier");
  await page.waitForFunction(() => {
    const answer = performance.getEntriesByName("suppliers:answer")[0];
    return answer && performance.getEntriesByName("suppliers:rendered").some((e) => e.startTime >= answer.startTime);
  });
  assert.equal((await rows(page)).length, 10);
  await context.close();
});

test("offline, the same price screen shows the rows kept locally", async (t) => {
  const { context, page } = await signedInAt("/master/harga-tbs");
  await page.waitForSelector("text=PKS Sungai Mandau");
  await standin.stop();
  try {
    const local = await invokeIn(page, "get_harga_tbs", { filters: { page: 1, limit: 10 } });
    if (!local.ok && /no such table/.test(local.error ?? "")) {
      t.skip("the local copy of harga_tbs does not exist yet: no schema patch has created it");
      return;
    }
    // A mill not asked for before is a new read, answered from the local copy.
    await page.click("button[role=combobox]:has-text('Semua Mill')");
    await page.click("[role=option]:has-text('PKS-SMS - PKS Sungai Mandau')");
    await page.waitForSelector("button:has-text('Refresh'):not([disabled])");
    const offline = await rows(page);
    assert.ok(offline.length > 0 && !offline[0].includes("Tidak ada data."), JSON.stringify(offline));
    assert.ok(offline.every((r) => r.includes("PKS Sungai Mandau")), "local rows carry the mill's name");
  } finally {
    await standin.start();
    await context.close();
  }
});
