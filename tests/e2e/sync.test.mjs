// The sync status page and the sync state in the frame against the stand-in: queued changes in
// the header and on the page, the sync button, conflicts with their reason, clearing the queue
// and the conflict list, and the one background poller per page.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { goTo, invokeIn, invokeOk, launch, shot, signedIn as signedInWith, standin, until, untilOffline, untilOnline, waitForToast } from "./harness.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const signedIn = ({ clock = false, username = "owner" } = {}) =>
  signedInWith(browser, { clock, username, viewport: { width: 1400, height: 1000 } });

// A fresh queue and conflict list for each test.
async function emptyQueue(page) {
  await invokeOk(page, "clear_sync_data");
  await invokeOk(page, "sync_queue_cleanup", { days: -1 });
  await invokeOk(page, "clear_sync_conflicts");
}

const queueSupplier = (page, id, nama) =>
  invokeOk(page, "sync_queue_add", {
    params: { device_id: "", user_id: "", table_name: "suppliers", operation: "INSERT", record_id: id, data: { id, nama } },
  });

const headerPending = (page) => page.getAttribute("[data-testid='connection-status']", "data-pending");
const cardCount = (page, title) => page.textContent(`[data-testid='count-${title}']`);

async function openSyncPage(page) {
  await goTo(page, "/pengaturan/sync");
  await page.waitForSelector("[data-testid='sync-status-page']");
}

test("a change saved offline waits in the header and on the page, and the page says it is offline", async (t) => {
  const { context, page } = await signedIn();
  await emptyQueue(page);
  const mills = await invokeOk(page, "get_mills", { filters: { limit: 1 } });
  await standin.stop();
  try {
    // The monitor reuses its online answer for a few seconds.
    assert.ok(await untilOffline(page));
    const saved = await invokeIn(page, "save_harga_brondolan", {
      data: {
        id: crypto.randomUUID(),
        millId: mills[0]?.id ?? "",
        tanggal: "2026-01-05",
        hargaKontrak: 900,
        hargaKeSupplier: 800,
        createdAt: new Date().toISOString(),
        updatedAt: new Date().toISOString(),
      },
    });
    // Without a schema patch on this build the local tables (and so the mill) do not exist.
    if (!saved.ok && /no such table|Mill tidak ditemukan/.test(saved.error ?? "")) {
      t.skip("the local price and mill tables do not exist yet: no schema patch has created them");
      return;
    }
    assert.ok(saved.ok, saved.error);
    // Offline saves announce nothing: the page reads the queue, and the header follows.
    await openSyncPage(page);
    assert.equal(await cardCount(page, "Pending Sync"), "1");
    await page.waitForSelector("text=Aplikasi sedang offline. Sync akan dilakukan otomatis saat koneksi tersedia.");
    assert.match(await page.textContent("[data-testid='connection-card']"), /Offline/);
    assert.ok(await page.isDisabled("button:has-text('Sync Sekarang (Push ke API)')"));
    assert.match(await page.textContent("[data-testid='operations-table']"), /Harga Brondolan \(.{8}\.\.\.\)Buat/);
    await page.waitForFunction(() => document.querySelector("[data-testid='connection-status']")?.getAttribute("data-pending") === "1");
  } finally {
    await standin.start();
    await context.close();
  }
});

test("queued changes are labelled, counted in the header, and the sync button sends them", async () => {
  const { context, page } = await signedIn();
  // Runs started elsewhere (the sign-in's warm-up, the server coming back in the test before)
  // are over before this test queues its change, so the button's run is the one that sends it.
  await invokeOk(page, "trigger_sync");
  await emptyQueue(page);
  // The monitor keeps an offline answer from the test before for a few seconds; the page reads
  // the state once when it opens.
  assert.ok(await untilOnline(page));
  await openSyncPage(page);
  await page.waitForSelector("text=Semua data sudah tersinkronisasi dengan server.");
  assert.ok(await page.isDisabled("button:has-text('Sync Sekarang (Push ke API)')"));
  assert.equal(await page.$("[data-testid='operations-card']"), null);
  assert.equal(await page.$("[data-testid='conflict-card']"), null);

  const id = crypto.randomUUID();
  await queueSupplier(page, id, "Relasi E2E 1");
  await page.waitForFunction(() => document.querySelector("[data-testid='connection-status']")?.getAttribute("data-pending") === "1");
  await page.waitForSelector("[data-testid='operations-table']");
  const row = await page.textContent("[data-testid='operations-table'] tbody tr");
  assert.ok(row.startsWith(`Relasi (${id.slice(0, 8)}...)BuatMenunggu`), row);
  assert.equal(await cardCount(page, "Pending Sync"), "1");
  assert.equal(await page.$("text=Semua data sudah tersinkronisasi dengan server."), null);
  assert.ok(await page.isEnabled("button:has-text('Sync Sekarang (Push ke API)')"));
  await shot(page, "sync-status-page", { fullPage: true });

  await page.click("button:has-text('Sync Sekarang (Push ke API)')");
  await page.waitForFunction(() => document.querySelector("[data-testid='count-Pending Sync']")?.textContent === "0");
  // The count may reach 0 a moment before the toast shows.
  const toast = await waitForToast(page, "Sync berhasil: 1 data tersinkronisasi");
  assert.ok(toast.ok, JSON.stringify(toast.seen));
  assert.equal(await headerPending(page), "0");
  await context.close();
});

test("a conflict the server reports is listed with its reason, and both lists can be cleared", async () => {
  const { context, page } = await signedIn();
  await emptyQueue(page);
  const id = crypto.randomUUID();
  // A second change of the record is taken as it is; one made on a copy that another office
  // changed meanwhile is a conflict, and the server keeps its copy.
  await queueSupplier(page, id, "Relasi A");
  await invokeOk(page, "trigger_sync");
  await queueSupplier(page, id, "Relasi B");
  await invokeOk(page, "trigger_sync");
  assert.deepEqual(await invokeOk(page, "conflict_get_unresolved"), []);
  await standin.control({ action: "pull_write", table: "suppliers", records: [{ id, nama: "Relasi Kantor" }] });
  await queueSupplier(page, id, "Relasi C");
  await invokeOk(page, "trigger_sync");
  await openSyncPage(page);
  await page.waitForSelector("[data-testid='conflict-table']");
  assert.equal(await cardCount(page, "Konflik"), "1");
  const row = await page.textContent("[data-testid='conflict-table'] tbody tr");
  assert.ok(row.startsWith(`Relasi${id.slice(0, 8)}...KonflikServer has a newer version`), row);

  // Clearing the queue says what it drops before anything goes.
  await queueSupplier(page, crypto.randomUUID(), "Relasi D");
  await queueSupplier(page, crypto.randomUUID(), "Relasi E");
  await page.click("button:has-text('Clear Data Sync')");
  await page.waitForSelector("text=2 perubahan yang belum terkirim ke server akan hilang.");
  await shot(page, "sync-clear-dialog", { fullPage: true });
  // A click beside the dialog leaves it open; Escape closes it.
  await page.mouse.click(10, 500);
  assert.ok(await page.isVisible("text=Bersihkan Data Sync?"));
  await page.keyboard.press("Escape");
  await page.waitForSelector("text=Bersihkan Data Sync?", { state: "detached" });
  await page.click("button:has-text('Clear Data Sync')");
  await page.click("button:has-text('Ya, Bersihkan')");
  await page.waitForFunction(() => document.querySelector("[data-testid='count-Pending Sync']")?.textContent === "0");
  // The count may reach 0 a moment before the toast shows.
  const cleared = await waitForToast(page, "Data sync berhasil dibersihkan");
  assert.ok(cleared.ok, JSON.stringify(cleared.seen));
  assert.equal((await invokeOk(page, "sync_queue_get_stats")).pending, 0);

  await page.click("button:has-text('Clear Konflik')");
  await page.click("button:has-text('Ya, Bersihkan Konflik')");
  await page.waitForSelector("[data-testid='conflict-card']", { state: "detached" });
  // The list and the counts are two reads; the count may follow the list a moment later.
  await page.waitForFunction(() => document.querySelector("[data-testid='count-Konflik']")?.textContent === "0");
  assert.deepEqual(await invokeOk(page, "conflict_get_unresolved"), []);
  await context.close();
});

test("another user's change and one that failed as often as the push tries are shown as they are", async () => {
  // The staff member queues a change on this device, then signs out.
  const staff = await signedIn({ username: "staff" });
  await emptyQueue(staff.page);
  await invokeOk(staff.page, "sync_queue_add", {
    params: { device_id: "", user_id: "", table_name: "notas", operation: "INSERT", record_id: crypto.randomUUID(), data: {} },
  });
  await invokeOk(staff.page, "logout");
  await staff.context.close();

  const { context, page } = await signedIn();
  await emptyQueue(page);
  const id = crypto.randomUUID();
  await queueSupplier(page, id, "Relasi Gagal");
  for (let i = 0; i < 5; i++) {
    await standin.control({ action: "fail_next", path: "/sync/push", status: 500 });
    await invokeOk(page, "trigger_sync");
  }
  await openSyncPage(page);
  await page.waitForSelector("text=Menunggu login pemiliknya");
  await page.waitForSelector("text=Gagal, tidak dicoba otomatis lagi");
  const rows = await page.$$eval("[data-testid='operations-table'] tbody tr", (trs) => trs.map((tr) => tr.textContent));
  assert.ok(rows.some((r) => r.startsWith(`Relasi (${id.slice(0, 8)}...)BuatGagal, tidak dicoba otomatis lagi`)), JSON.stringify(rows));
  assert.ok(rows.some((r) => r.startsWith("Nota (") && r.includes("BuatMenunggu login pemiliknya")), JSON.stringify(rows));
  await shot(page, "sync-status-waiting-and-given-up", { fullPage: true });

  // Clearing drops only this user's change, and says so first.
  await page.click("button:has-text('Clear Data Sync')");
  await page.waitForSelector("text=1 perubahan milik pengguna lain tidak ikut dihapus.");
  await page.click("button:has-text('Ya, Bersihkan')");
  await page.waitForSelector("text=Gagal, tidak dicoba otomatis lagi", { state: "detached" });
  assert.ok(await page.isVisible("text=Menunggu login pemiliknya"));
  await context.close();
});

test("the background poller keeps one timer after leaving the page and coming back", async () => {
  const { context, page } = await signedIn({ clock: true });
  await openSyncPage(page);
  // Each screen is on before the next is asked for.
  for (const [route, on] of [
    ["/master/mill", "[data-testid='list-table']"],
    ["/pengaturan/sync", "[data-testid='sync-status-page']"],
    ["/master/supplier", "[data-testid='list-table']"],
    ["/pengaturan/sync", "[data-testid='sync-status-page']"],
  ]) {
    await goTo(page, route);
    await page.waitForURL((u) => u.pathname === route);
    await page.waitForSelector(on);
  }
  let polls = 0;
  page.on("request", (r) => {
    if (r.url().endsWith("/__ipc") && JSON.parse(r.postData() ?? "{}").cmd === "sync_queue_get_stats") polls++;
  });
  await page.clock.runFor(90_000);
  await until(() => polls >= 3);
  // A call made now goes out after every read the timers started: then none is still to come.
  await invokeIn(page, "get_sync_status");
  assert.equal(polls, 3, "one read every 30 seconds");
  await context.close();
});
