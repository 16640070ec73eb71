// Two office computers on one server, as an office works: the second loses its link for a while
// and its user goes on in the supplier screen; the first keeps working online. When the link is
// back the second's queue goes out on its own, once; each computer then holds the other's work,
// and the one supplier both changed keeps the online change, with the conflict listed on the
// computer whose change came too late.
import assert from "node:assert/strict";
import net from "node:net";
import { after, before, test } from "node:test";

import { goTo, invokeOk, launch, settled, shot, signedIn, standin, standinToken, startSecondProgram, until, untilOffline, untilOnline } from "./harness.mjs";

// A link to the stand-in that can be cut: every open connection ends and new ones are refused.
function cuttableLink(target) {
  const sockets = new Set();
  let cut = false;
  const server = net.createServer((client) => {
    if (cut) return client.destroy();
    const upstream = net.connect(Number(target.port), target.hostname);
    for (const s of [client, upstream]) {
      sockets.add(s);
      s.on("close", () => sockets.delete(s));
      s.on("error", () => s.destroy());
    }
    client.pipe(upstream).pipe(client);
    client.on("close", () => upstream.destroy());
    upstream.on("close", () => client.destroy());
  });
  return {
    listen: () => new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(`http://127.0.0.1:${server.address().port}`))),
    cut() {
      cut = true;
      for (const s of sockets) s.destroy();
    },
    mend() {
      cut = false;
    },
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

let browser;
let link;
let officeB;
before(async () => {
  browser = await launch();
  link = cuttableLink(new URL(standin.url));
  officeB = await startSecondProgram("kantor-b", { serverUrl: await link.listen() });
});
after(async () => {
  await browser?.close();
  await link?.close();
});

async function serverSuppliers() {
  const token = await standinToken();
  const r = await fetch(`${standin.url}/suppliers?limit=1000`, { headers: { Authorization: `Bearer ${token}` } });
  assert.ok(r.ok, `GET /suppliers: ${r.status}`);
  const body = await r.json();
  return Array.isArray(body.data) ? body.data : (body.data?.data ?? body.data?.items ?? []);
}

const search = "input[placeholder='Cari nama atau no HP supplier...']";
const rowText = (page, text) => page.locator("[data-testid='list-table'] tbody tr", { hasText: text });

async function addSupplier(page, nama, noHp) {
  await page.click("button:has-text('Tambah Relasi')");
  await page.fill("#supplier-nama", nama);
  await page.fill("#supplier-nohp", noHp);
  await page.click("[role=dialog] button:has-text('Simpan')");
  await page.waitForSelector("[role=dialog]", { state: "detached" });
}

async function editAddress(page, nama, alamat) {
  await page.fill(search, nama);
  await rowText(page, nama).first().waitFor();
  await page.click(`td:has-text('${nama}')`, { button: "right" });
  await page.click("[role=menuitem]:has-text('Edit')");
  await page.waitForSelector("text=Edit Relasi");
  await page.fill("#supplier-alamat", alamat);
  await page.click("[role=dialog] button:has-text('Update')");
  await page.waitForSelector("[role=dialog]", { state: "detached" });
}

// What the computer lists for a name, read from its own store (its link cut) or the server.
async function listed(page, nama) {
  const rows = await invokeOk(page, "get_suppliers", { id: null, filters: { search: nama, limit: 50 } });
  return rows.filter((s) => s.nama === nama);
}

test("a computer offline for a while sends its work once when the link is back, and both hold each other's", async () => {
  const a = await signedIn(browser, { route: "/master/supplier" });
  const b = await signedIn(browser, { route: "/master/supplier", program: officeB });
  try {
    await a.page.waitForSelector("[data-testid='list-table']");
    await b.page.waitForSelector("[data-testid='list-table']");
    // The supplier both will change, as both computers have it.
    const [shared] = await invokeOk(a.page, "get_suppliers", { id: null, filters: { limit: 1 } });
    assert.ok(shared?.nama, "the demo business has a supplier");
    await until(async () => (await listed(b.page, shared.nama)).length === 1);

    link.cut();
    assert.ok(await untilOffline(b.page), "the second computer noticed the cut link");
    await addSupplier(b.page, "Relasi Kantor B", "081200000002");
    await editAddress(b.page, shared.nama, "Alamat dari kantor B");
    await until(async () => (await invokeOk(b.page, "sync_queue_get_stats")).pending === 2);

    // Meanwhile the first computer changes the same supplier and adds one of its own.
    await addSupplier(a.page, "Relasi Kantor A", "081200000001");
    await editAddress(a.page, shared.nama, "Alamat dari kantor A");

    link.mend();
    assert.ok(await untilOnline(b.page), "the second computer is online again");
    // Nobody presses the sync button: the queue goes out on its own.
    assert.ok(await until(async () => (await invokeOk(b.page, "sync_queue_get_stats")).pending === 0), "the queue went out by itself");

    const onServer = await serverSuppliers();
    assert.equal(onServer.filter((s) => s.nama === "Relasi Kantor B").length, 1, "the offline supplier reached the server once");
    assert.equal(onServer.filter((s) => s.nama === "Relasi Kantor A").length, 1);
    assert.equal(onServer.find((s) => s.id === shared.id)?.alamat, "Alamat dari kantor A", "the stale change did not overwrite the online one");
    const conflicts = await invokeOk(b.page, "conflict_get_unresolved");
    assert.ok(
      conflicts.some((c) => JSON.stringify(c).includes(shared.id)),
      `the late change is listed as a conflict: ${JSON.stringify(conflicts)}`,
    );

    // Each screen shows the other's supplier.
    await goTo(a.page, "/master/supplier");
    await a.page.fill(search, "Relasi Kantor B");
    await rowText(a.page, "Relasi Kantor B").first().waitFor();
    assert.equal(await rowText(a.page, "Relasi Kantor B").count(), 1);
    await goTo(b.page, "/pengaturan/sync");
    await b.page.waitForSelector("[data-testid='conflict-table']");
    await settled(b.page);
    await shot(b.page, "two-devices-conflict");

    // And the second computer keeps it in its own store: cut again, it still lists A's work.
    await invokeOk(b.page, "trigger_sync");
    link.cut();
    assert.ok(await untilOffline(b.page));
    assert.ok(
      await until(async () => (await listed(b.page, "Relasi Kantor A")).length === 1),
      "the first computer's supplier is in the second's store, once",
    );
    const [kept] = await listed(b.page, shared.nama);
    assert.equal(kept?.alamat, "Alamat dari kantor A", "the second computer holds the server's copy of the shared supplier");
    await goTo(b.page, "/master/supplier");
    await b.page.fill(search, "Relasi Kantor");
    // (offline the search does not narrow the list: the rows come from this computer's store)
    await rowText(b.page, "Relasi Kantor A").first().waitFor();
    assert.equal(await rowText(b.page, "Relasi Kantor A").count(), 1);
    await settled(b.page);
    await shot(b.page, "two-devices-offline-list");
  } finally {
    link.mend();
    await a.context.close();
    await b.context.close();
  }
});
