// Two users on one server, each in a program of their own: a nota made by one appears on the
// other's open list without a reload, with its toast and in-app records, and its approval comes
// back the same way, as does a delivery's edit; nobody is told of the echo of their own action.
// Each header lists the other user as online, and shows whether changes arrive live or by polling.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { goTo, invokeOk, launch, openWindow, settled, shot, signedIn, standin, startSecondProgram, toasts, until, waitForToast } from "./harness.mjs";

let browser;
let second;
before(async () => {
  browser = await launch();
  second = await startSecondProgram();
});
after(async () => {
  await browser?.close();
});

const live = (page, want) => page.waitForSelector(`[data-testid='connection-status'][data-live='${want}'][data-online='true']`);
const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("notification-storage") ?? "{}").state?.notifications ?? []);
const rowOf = (page, noNota) => page.locator("[data-testid='list-table'] tbody tr", { hasText: noNota });
const squash = (s) => (s ?? "").replace(/\s+/g, " ").trim();
// A mark on the page's window: gone after a reload.
const mark = (page) => page.evaluate(() => (window.__e2eMark = 1));
const marked = (page) => page.evaluate(() => window.__e2eMark === 1);

// Opened as a user would: the button goes away while the channel reconnects (and the panel with
// it), so it is pressed again until the panel stays open.
async function onlinePanel(page) {
  const panel = page.locator("[data-testid='online-users-panel']");
  const open = await until(async () => {
    if (await panel.isVisible()) return true;
    await page.click("[data-testid='online-users']");
    return panel.waitFor({ timeout: 5_000 }).then(
      () => true,
      () => false,
    );
  });
  assert.ok(open, "the panel of who is online did not stay open");
  return panel;
}

// The create-nota screen as the user fills it in: one waiting delivery of one supplier.
async function createNotaOnScreen(page) {
  await goTo(page, "/nota/buat");
  await page.waitForSelector("[data-testid='create-nota-page']");
  const waiting = await invokeOk(page, "get_reflas", { id: null, filters: { status: "belum_dinota", limit: 50 } });
  // A nota takes only deliveries with their photo; the demo also has one without.
  const delivery = waiting.find((d) => d.fotoReflas);
  assert.ok(delivery, "the demo business has a delivery with its photo waiting for a nota");
  const supplier = (await invokeOk(page, "get_suppliers", { id: delivery.supplierId, filters: null }))[0];
  await page.click(`[data-testid='supplier-list'] label:has-text('${supplier.nama}')`);
  await page.click("button:has-text('Pilih Existing')");
  await page.waitForSelector("[data-testid='picker-row']");
  await page.click(`[aria-label='Pilih ${delivery.noReflas}']`);
  await page.click("button:has-text('Pilih 1 Reflas')");
  await page.waitForSelector("[data-testid='reflas-picker']", { state: "detached" });
  await page.click("button:has-text('Simpan Nota')");
  await page.waitForURL(/\/nota(\?|$)/).catch(async (e) => {
    throw new Error(`${e.message}; toasts: ${JSON.stringify(await toasts(page))}`);
  });
  const done = (await toasts(page)).find((t) => t.startsWith("Nota berhasil dibuat"));
  const noNota = /Nota berhasil dibuat: (\S+)/.exec(done ?? "")?.[1];
  assert.ok(noNota, `the success notice names the nota: ${JSON.stringify(await toasts(page))}`);
  const nota = (await invokeOk(page, "get_notas", { id: null, filters: { sortOrder: "desc" } })).find((n) => n.noNota === noNota);
  assert.ok(nota, `nota ${noNota} is on the server`);
  return nota;
}

// The review window of the approval, as the desktop opens it from the list: every row checked,
// then approved.
async function approveInReviewWindow(context, nota, program) {
  const label = `nota-${nota.noNota.replace(/[^A-Za-z0-9_-]/g, "_")}`;
  const review = await openWindow(context, label, `/nota/approval?notaId=${encodeURIComponent(nota.id)}&standalone=1`, program);
  await review.waitForSelector("[data-testid='checked-count']");
  while ((await review.locator("button[aria-label='Tandai sudah diperiksa']").count()) > 0) {
    await review.locator("button[aria-label='Tandai sudah diperiksa']").first().click();
  }
  await review.locator("[data-testid='approval-actions'] button:has-text('Approve')").click();
  await review.waitForSelector("[data-testid='decision-approve']");
  await review.fill("[data-testid='decision-approve'] textarea", "Cocok");
  await review.click("[data-testid='decision-approve'] button:has-text('Konfirmasi Approve')");
  await waitForToast(review, "Nota berhasil di-approve");
  return review;
}

test("a nota and its approval reach the other user's open list live, with toast and records; nobody hears their own echo", async () => {
  const admin = await signedIn(browser, { username: "admin", route: "/nota" });
  const owner = await signedIn(browser, { username: "owner", route: "/nota", program: second });
  await Promise.all([live(admin.page, true), live(owner.page, true)]);

  // Each header lists the other user, and the user's own entry as "Anda".
  for (const [page, other] of [
    [admin.page, "Pemilik Usaha"],
    [owner.page, "Admin Kantor"],
  ]) {
    const panel = await onlinePanel(page);
    await panel.getByText(other, { exact: true }).waitFor();
    await panel.getByText("Anda", { exact: true }).waitFor();
    assert.match(squash(await panel.textContent()), /^Sedang online2 pengguna/);
    assert.equal(await page.textContent("[data-testid='online-users-badge']"), "2");
    if (page === owner.page) await shot(page, "realtime-online-users");
    await page.keyboard.press("Escape");
  }

  // The admin makes a nota on the create screen; the owner's list shows it without a reload.
  await rowOf(owner.page, "").first().waitFor();
  await mark(owner.page);
  const nota = await createNotaOnScreen(admin.page);
  const created = await waitForToast(owner.page, `Nota baru: ${nota.noNota}`);
  assert.ok(created.ok, JSON.stringify(created.seen));
  assert.ok(created.seen.some((t) => t === `Nota baru: ${nota.noNota}Perlu approval`), JSON.stringify(created.seen));
  await rowOf(owner.page, nota.noNota).waitFor();
  assert.equal(await marked(owner.page), true, "the owner's list was not reloaded");
  const ownerRecords = (await stored(owner.page)).filter((n) => n.metadata?.notaId === nota.id).map((n) => [n.type, n.title, n.message]);
  assert.deepEqual(ownerRecords.sort(), [
    ["nota:approval_needed", "Nota Perlu Approval", `Ada nota yang perlu di-approval ${nota.noNota} silahkan cek`],
    ["nota:created", "Nota Baru", `Admin Kantor buat nota ${nota.noNota}`],
  ]);
  // The toasts sit below the header, clear of its controls: measured once the front toast has
  // finished sliding in (a newer notice may have just arrived).
  const header = await owner.page.locator("header").boundingBox();
  const front = owner.page.locator("[data-sonner-toast][data-front='true'][data-removed='false']").first();
  await front.waitFor();
  await settled(owner.page, "[data-sonner-toaster]");
  const toastBox = await front.boundingBox();
  assert.ok(toastBox && header && toastBox.y >= header.y + header.height - 1, `toast at ${JSON.stringify(toastBox)}, header ${JSON.stringify(header)}`);
  await shot(owner.page, "realtime-toasts");

  // The owner approves it in the review window; the admin's list follows, with the notice.
  await mark(admin.page);
  const review = await approveInReviewWindow(owner.context, nota, second);
  const approved = await waitForToast(admin.page, `Nota ${nota.noNota} di-approve oleh Pemilik Usaha`);
  assert.ok(approved.ok, JSON.stringify(approved.seen));
  await rowOf(admin.page, nota.noNota).filter({ hasText: "Validasi 1" }).waitFor();
  assert.equal(await marked(admin.page), true, "the admin's list was not reloaded");
  const adminRecords = (await stored(admin.page)).filter((n) => n.metadata?.notaId === nota.id).map((n) => n.type);
  assert.deepEqual(adminRecords, ["nota:approved"]);
  await shot(admin.page, "realtime-admin-list");

  await rowOf(owner.page, nota.noNota).filter({ hasText: "Validasi 1" }).waitFor();
  await shot(owner.page, "realtime-owner-list");

  // A delivery changed on another device (a call no screen of it made) is told to the owner, and
  // to the admin's window too.
  const [delivery] = await invokeOk(admin.page, "get_reflas", { id: null, filters: { status: "belum_dinota", limit: 1 } });
  await invokeOk(admin.page, "update_reflas", { reflasId: delivery.id, data: { supir: "Supir Live" } });
  for (const who of [owner.page, admin.page]) {
    const edited = await waitForToast(who, `Reflas ${delivery.noReflas} telah diupdate`);
    assert.ok(edited.ok, JSON.stringify(edited.seen));
  }
  // Neither one was told of the echo of their own action: those messages came first, and a
  // possible echo is looked at again after the same grace as the delivery's message.
  assert.deepEqual((await toasts(admin.page)).filter((t) => t.startsWith("Nota baru:")), []);
  assert.deepEqual((await toasts(owner.page)).filter((t) => t.includes("di-approve oleh")), []);
  assert.deepEqual((await toasts(review)).filter((t) => t.includes("di-approve oleh") || t.startsWith("Nota baru:")), []);
  await review.close();

  // The server's realtime channel stops: changes now arrive by polling, and the header says so.
  await standin.control({ action: "ws_refuse_next", count: 1000 });
  await standin.control({ action: "ws_drop" });
  await Promise.all([live(admin.page, false), live(owner.page, false)]);
  assert.equal(await admin.page.locator("[data-testid='online-users']").count(), 0);
  await admin.page.hover("[data-testid='connection-status']");
  const tip = admin.page.getByRole("tooltip");
  await tip.waitFor();
  assert.match(squash(await tip.textContent()), /^Status: 🟡 Online \(Polling\)WebSocket offline - using fallback polling/);
  assert.ok((await admin.page.getAttribute("[data-testid='connection-status'] svg", "class")).includes("text-yellow-500"));
  await shot(admin.page, "realtime-polling");

  // Back again: green, and the list of who is online comes back with it.
  await standin.control({ action: "ws_reset" });
  await Promise.all([live(admin.page, true), live(owner.page, true)]);
  assert.ok((await admin.page.getAttribute("[data-testid='connection-status'] svg", "class")).includes("text-green-600"));
  const panel = await onlinePanel(admin.page);
  await panel.getByText("Pemilik Usaha", { exact: true }).waitFor();

  await admin.context.close();
  await owner.context.close();
});
