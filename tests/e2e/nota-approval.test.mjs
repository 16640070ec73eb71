// The approval of a nota against the stand-in: a staff member makes a draft, two approvers each
// open it in its review window, check every row and approve; each approver's list in the main
// window follows the decision over the broadcast channel, without a reload.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { goTo, invokeIn, launch, localToday, openWindow, pricesForToday, settled, shot, signedIn as signedInWith, toasts, until } from "./harness.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// Each user signs in in a browser context of their own.
const signedIn = (username, route) => signedInWith(browser, { username, route });

const MILL = "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c11";
const SUPPLIER = "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b21";

// Each IPC call the page makes: `names` by command, `sent` with its arguments.
function recordCalls(page) {
  const names = [];
  const sent = [];
  page.on("request", (r) => {
    if (!r.url().endsWith("/__ipc")) return;
    try {
      const body = JSON.parse(r.postData() ?? "{}");
      names.push(body.cmd);
      sent.push(body);
    } catch {
      // not ours
    }
  });
  return Object.assign(names, { sent });
}

// A review window opened the way the desktop opens it from the list.
async function reviewWindow(context, nota) {
  const label = `nota-${nota.noNota.replace(/[^A-Za-z0-9_-]/g, "_")}`;
  const page = await openWindow(context, label, `/nota/approval?notaId=${encodeURIComponent(nota.id)}&standalone=1`);
  const calls = recordCalls(page);
  await page.waitForSelector("[data-testid='nota-approval-preview']");
  return { page, calls };
}

// After a decision the window asks the shell to close it; a page the test opened may not close
// itself in Chromium, so the test closes what is left.
async function closedAfterDecision(review, calls) {
  await until(() => calls.includes("plugin:window|close"));
  assert.ok(calls.includes("plugin:window|close"), `the review window did not close: ${calls.join(", ")}`);
  if (!review.isClosed()) await review.close();
}

async function draftArgs() {
  await pricesForToday();
  return {
    args: {
      tanggalNota: localToday(),
      supplierId: SUPPLIER,
      reflasBaru: [
        { noReflas: `E2E-A-${Date.now()}`, tanggalReflas: localToday(), millId: MILL, bruto: 4200, gradingPersen: 2, hargaTbs: 2500,
          supir: "Joko", existingFotoReflasPath: "/uploads/demo-reflas.jpg" },
        { noReflas: `E2E-B-${Date.now()}`, tanggalReflas: localToday(), millId: MILL, bruto: 3000, gradingPersen: 0, hargaTbs: 2500,
          beratMasak: 2000, beratMentah: 1000, hargaBeratMentah: 1800, supir: "Anto", existingFotoReflasPath: "/uploads/demo-reflas.jpg" },
      ],
    },
  };
}

const rowOf = (page, noNota) => page.locator("[data-testid='approval-row']", { hasText: noNota });

// One approver's turn: the list in the main window, the review window beside it, every row
// checked, the approval confirmed; then the list shows the new count (null: the nota left it).
async function approveAs(username, nota, expectAfter, shotName) {
  const { context, page } = await signedIn(username, "/nota/approval");
  await page.waitForSelector("[data-testid='nota-approval-list']");
  const row = rowOf(page, nota.noNota);
  await row.waitFor();
  const before = await row.locator("[data-testid='approval-count']").textContent();

  await row.locator("button:has-text('Review')").click();
  // The bridge records the window; the test opens the page that the desktop would show in it.
  await page.waitForFunction(() => JSON.parse(sessionStorage.getItem("e2e-toasts") ?? "[]").some((t) => t.includes("dibuka di jendela baru")));
  const { page: review, calls: reviewCalls } = await reviewWindow(context, nota);
  await review.waitForSelector("[data-testid='checked-count']");

  // One item is split into ripe and raw rows: three rows on the page, two checks to give.
  assert.equal(await review.locator("[data-testid='preview-row']").count(), 3);
  assert.equal((await review.textContent("[data-testid='checked-count']")).trim(), "(0/2 diperiksa)");
  const approve = review.locator("[data-testid='approval-actions'] button:has-text('Approve')");
  assert.equal(await approve.isDisabled(), true);
  assert.equal(await approve.getAttribute("title"), "Centang semua baris terlebih dahulu (0/2)");
  assert.equal(await review.locator("button:has-text('Tolak')").isDisabled(), true);
  while ((await review.locator("button[aria-label='Tandai sudah diperiksa']").count()) > 0) {
    await review.locator("button[aria-label='Tandai sudah diperiksa']").first().click();
  }
  assert.equal((await review.textContent("[data-testid='checked-count']")).trim(), "(2/2 diperiksa)");
  assert.equal(await approve.isDisabled(), false);
  if (shotName) {
    await settled(review); // the last check mark's colour transition
    await shot(review, shotName, { fullPage: true });
  }

  await approve.click();
  await review.waitForSelector("[data-testid='decision-approve']");
  await review.fill("[data-testid='decision-approve'] textarea", `Cocok dengan timbangan (${username})`);
  await review.click("[data-testid='decision-approve'] button:has-text('Konfirmasi Approve')");
  await closedAfterDecision(review, reviewCalls);
  assert.equal(reviewCalls.filter((c) => c === "approve_nota").length, 1);

  // The main window learns of it through the channel alone: no reload, no navigation.
  const reloads = [];
  page.on("framenavigated", (f) => f === page.mainFrame() && reloads.push(f.url()));
  if (expectAfter === null) await row.waitFor({ state: "detached" });
  else await page.waitForFunction(
    ([no, want]) =>
      [...document.querySelectorAll("[data-testid='approval-row']")].some(
        (r) => r.textContent.includes(no) && r.querySelector("[data-testid='approval-count']")?.textContent === want,
      ),
    [nota.noNota, expectAfter],
  );
  assert.deepEqual(reloads, []);
  return { context, page, before };
}

test("two approvers approve a staff member's draft; each list follows through the broadcast channel", async () => {
  // The staff member makes the draft: two deliveries, the second one split into ripe and raw fruit.
  const staff = await signedIn("staff");
  const made = await invokeIn(staff.page, "create_nota", await draftArgs());
  assert.equal(made.ok, true, made.error);
  const nota = { id: made.value.id, noNota: made.value.noNota };
  assert.ok(nota.id && nota.noNota);
  // Without the approve right the screen is closed to the staff member.
  await goTo(staff.page, "/nota/approval");
  await staff.page.waitForSelector('text=Anda tidak memiliki permission untuk mengakses halaman "Approval Nota".');
  await staff.context.close();

  const owner = await approveAs("owner", nota, "1/2", "nota-approval-review");
  assert.equal(owner.before, "0/2");
  await shot(owner.page, "nota-approval-list", { fullPage: true });
  assert.ok((await toasts(owner.page)).some((t) => t.includes(`Nota ${nota.noNota} dibuka di jendela baru`)));
  await owner.context.close();

  // The second approval makes the nota ready to pay: it leaves the list of notas waiting.
  const admin = await approveAs("admin", nota, null);
  assert.equal(admin.before, "1/2");
  const after = await invokeIn(admin.page, "get_notas", { id: nota.id, filters: null });
  assert.equal(after.value[0].status, "siap_bayar");
  await admin.context.close();
});

test("a revision asked on one row reaches the maker, who sees the row marked and hands the nota back", async () => {
  // The owner makes this nota and holds the approve right: the maker's side of the review window.
  const maker = await signedIn("owner");
  const made = await invokeIn(maker.page, "create_nota", await draftArgs());
  assert.equal(made.ok, true, made.error);
  const nota = { id: made.value.id, noNota: made.value.noNota };
  await maker.context.close();

  const admin = await signedIn("admin");
  const { page: review, calls } = await reviewWindow(admin.context, nota);
  await review.locator("[data-testid='preview-row']").nth(1).locator("button:has-text('Rev')").click();
  const dialog = review.locator("[data-testid='decision-revision']");
  await dialog.waitFor();
  const label = (await dialog.textContent()).match(/- (Baris 2 - No Seri \S+ \(PKS-SMS\))/)?.[1];
  assert.ok(label, await dialog.textContent());
  // An empty note is refused by the form before anything is sent.
  await dialog.locator("button:has-text('Konfirmasi Minta Revisi')").click();
  await dialog.locator("text=Catatan wajib diisi untuk request revisi").waitFor();
  assert.equal(calls.includes("request_revision_nota"), false);
  await dialog.locator("textarea").fill("Periksa baris 2, berat masak tidak sesuai");
  await dialog.locator("button:has-text('Konfirmasi Minta Revisi')").click();
  await closedAfterDecision(review, calls);
  const asked = calls.sent.find((c) => c.cmd === "request_revision_nota");
  assert.equal(asked.args.catatan, `Periksa baris 2, berat masak tidak sesuai\n\nItem yang ditandai revisi:\n1. ${label}`);
  await admin.context.close();

  const back = await signedIn("owner");
  const own = await reviewWindow(back.context, nota);
  await own.page.waitForSelector("button:has-text('Ajukan Revisi')");
  assert.equal(await own.page.locator("[data-testid='approval-actions'] button:has-text('Approve')").count(), 0);
  const marked = await own.page.$$eval("[data-testid='preview-row']", (rows) => rows.map((r) => r.className.includes("bg-red-100")));
  assert.deepEqual(marked, [false, true, false]);
  await own.page.click("button:has-text('Lihat Revisi')");
  await own.page.waitForSelector("text=Detail perbaikan dari reviewer.");
  await settled(own.page); // the dialog's opening animation
  await shot(own.page, "nota-approval-revision-notes", { fullPage: true });
  await own.page.keyboard.press("Escape");
  await own.page.click("button:has-text('Ajukan Revisi')");
  await closedAfterDecision(own.page, own.calls);
  const after = await invokeIn(back.page, "get_notas", { id: nota.id, filters: null });
  assert.equal(after.value[0].hasPendingRevision, false);
  assert.equal(after.value[0].revisionCount, 1);
  await back.context.close();
});

test("staff hands a revision back from the detail screen; the two approvers then sign the printed nota", async () => {
  // A staff member makes the nota; the staff role may make notas but not approve them. One back
  // end serves every browser here, so each user signs in when it is their turn.
  const maker = await signedIn("staff");
  const made = await invokeIn(maker.page, "create_nota", await draftArgs());
  assert.equal(made.ok, true, made.error);
  const nota = { id: made.value.id, noNota: made.value.noNota };
  await maker.context.close();

  const reviewer = await signedIn("admin");
  const asked = await invokeIn(reviewer.page, "request_revision_nota", {
    notaId: nota.id,
    userId: "admin",
    catatan: "Periksa baris 2, berat masak tidak sesuai",
  });
  assert.equal(asked.ok, true, asked.error);
  await reviewer.context.close();

  const staff = await signedIn("staff");

  // The maker reads the notes in the review window, though the approval list is closed to staff.
  const review = await reviewWindow(staff.context, nota);
  await review.page.waitForSelector("button:has-text('Lihat Revisi')");
  assert.equal(await review.page.locator("[data-testid='approval-actions'] button:has-text('Approve')").count(), 0);
  await review.page.close();

  // The detail screen shows the notes and hands the revision back.
  await goTo(staff.page, `/nota/detail?notaId=${encodeURIComponent(nota.id)}`);
  const panel = staff.page.locator("[data-testid='revision-handback']");
  await panel.waitFor();
  assert.match(await panel.textContent(), /Periksa baris 2, berat masak tidak sesuai/);
  // Staff may not change a nota's items or fields: the screen offers neither.
  assert.equal(await staff.page.locator("button:has-text('Edit')").count(), 0);
  assert.equal(await staff.page.locator("[data-testid='nota-items'] button[title='Hapus item']").count(), 0);
  await shot(staff.page, "nota-detail-revision", { fullPage: true });
  await panel.locator("button:has-text('Ajukan Revisi')").click();
  await staff.page.waitForFunction(() =>
    JSON.parse(sessionStorage.getItem("e2e-toasts") ?? "[]").some((t) => t.includes("Revisi berhasil diajukan. Menunggu approval admin.")),
  );
  await panel.waitFor({ state: "detached" });
  const handed = await invokeIn(staff.page, "get_notas", { id: nota.id, filters: null });
  assert.equal(handed.value[0].hasPendingRevision, false);
  await staff.context.close();

  // Two approvers, each approving the nota as they read it.
  for (const name of ["admin", "owner"]) {
    const who = await signedIn(name);
    const seen = (await invokeIn(who.page, "get_notas", { id: nota.id, filters: null })).value[0];
    const ok = await invokeIn(who.page, "approve_nota", { notaId: nota.id, userId: "x", updatedAt: seen.updatedAt });
    assert.equal(ok.ok, true, ok.error);
    if (name === "owner") {
      assert.equal(ok.value.status, "siap_bayar");
      await goTo(who.page, `/nota/detail?notaId=${encodeURIComponent(nota.id)}`);
      await who.page.click("button:has-text('Export / Print')");
      const names = who.page.locator("[data-testid='nota-signature-names'] td");
      await names.first().waitFor();
      const cells = (await names.allTextContents()).map((t) => t.trim());
      // "Diperiksa oleh": the two approvers in their order, not the reviewer's revision step twice.
      assert.deepEqual(cells.slice(2, 4), ["Admin Kantor", "Pemilik Usaha"]);
      await shot(who.page, "nota-print-approvers", { fullPage: true });
    }
    await who.context.close();
  }
});
