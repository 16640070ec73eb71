// The payment verification window against the stand-in: a nota approved by two other users is
// paid in two parts with a proof image (in cash, then the rest by transfer) and goes "sebagian"
// then "lunas"; a draft nota cannot be paid, here nor at the server; a user without the right
// to pay is turned away; offline the payment cannot be sent.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { demoPassword, goTo, invokeIn, invokeOk, launch, localToday, openWindow, origin, pricesForToday, secret, shot, signedIn as signedInWith, standin, untilOnline } from "./harness.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const toastShown = (win, text) => win.waitForSelector(`[data-sonner-toast]:has-text("${text}")`);

const MILL = "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c11";
const SUPPLIER = "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b21";
// A 1x1 PNG.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
  "base64",
);

// A nota of one new delivery (980 kg netto at the day's price), made by the staff user and, with
// `approved`, approved by the admin and the owner.
async function arrangeNota(page, { approved }) {
  await pricesForToday();
  await invokeOk(page, "login", { username: "staff", password: demoPassword });
  const made = await invokeOk(page, "create_nota", {
    args: {
      tanggalNota: localToday(),
      supplierId: SUPPLIER,
      reflasBaru: [
        {
          tanggalReflas: localToday(),
          millId: MILL,
          noReflas: `RF-PAY-${Date.now()}`,
          bruto: 1000,
          gradingPersen: 2,
          hargaTbs: 2500,
          existingFotoReflasPath: "/uploads/demo-reflas.jpg",
        },
      ],
    },
  });
  if (approved) {
    for (const user of ["admin", "owner"]) {
      await invokeOk(page, "login", { username: user, password: demoPassword });
      await invokeOk(page, "approve_nota", { notaId: made.id, userId: "ignored" });
    }
  }
  return made;
}

// `arrange` makes the test's nota on the sign-in page, before the user signs in.
const signedIn = (username, arrange) => signedInWith(browser, { username, arrange, viewport: { width: 1280, height: 860 } });

// The verification window for a nota under its opener's label, opened by the main page so that
// it may close itself as the desktop window does.
async function verificationWindow(page, nota) {
  const label = `nota-verifikasi-${nota.noNota.replace(/[^A-Za-z0-9_-]/g, "_")}`;
  const u = new URL(`/nota/verifikasi?notaId=${encodeURIComponent(nota.id)}&standalone=1`, origin);
  u.searchParams.set("secret", secret);
  u.searchParams.set("__label", label);
  const [win] = await Promise.all([page.context().waitForEvent("page"), page.evaluate((url) => void window.open(url, "_blank"), u.toString())]);
  const logs = [];
  win.on("console", (m) => logs.push(m.text()));
  await win.waitForLoadState();
  return { win, logs };
}

async function chooseOption(win, trigger, option) {
  await win.click(`button[role=combobox]:has-text('${trigger}')`);
  await win.click(`[role=option]:has-text('${option}')`);
}

const status = async (page, id) => (await invokeOk(page, "get_notas", { id, filters: null }))[0];

test("a nota ready to pay is paid in two parts with a proof: first in part, then the rest by transfer", async () => {
  const { context, page, arranged: nota } = await signedIn("owner", (p) => arrangeNota(p, { approved: true }));
  const ready = await status(page, nota.id);
  assert.equal(ready.status, "siap_bayar");
  const due = ready.sisaBelumBayar;
  assert.ok(due > 1_000_000, `due ${due}`);
  const rp = (n) => new Intl.NumberFormat("id-ID").format(n);

  // First part: 1.000.000 in cash.
  let { win, logs } = await verificationWindow(page, nota);
  await win.waitForSelector("[data-testid='pembayaran-dialog']");
  assert.ok((await win.textContent("[data-testid='payment-summary']")).replace(/\s/g, " ").includes(`Sisa Belum Bayar:Rp ${rp(due)}`));
  assert.equal(await win.inputValue("#jumlahBayar"), rp(due));
  await win.fill("#jumlahBayar", "99999999");
  assert.equal(await win.inputValue("#jumlahBayar"), rp(due), "capped at the remaining amount");
  await win.fill("#jumlahBayar", "1x000000");
  assert.equal(await win.inputValue("#jumlahBayar"), "1.000.000");
  await chooseOption(win, "Pilih metode bayar", "Cash");
  // Without a proof nothing is sent.
  await win.click("[data-testid='payment-submit']");
  await toastShown(win, "Bukti foto pembayaran wajib diupload");
  await win.setInputFiles("[data-testid='proof-input']", { name: "bukti.png", mimeType: "image/png", buffer: PNG });
  await win.waitForSelector("[data-testid='proof-previews'] img");
  await shot(win, "nota-payment-dialog", { fullPage: true });
  const closed = win.waitForEvent("close").then(
    () => true,
    () => false,
  );
  await win.click("[data-testid='payment-submit']");
  assert.ok(await closed, `the window closes itself after the payment: ${logs.join("\n")}`);
  assert.ok(logs.some((l) => l.startsWith("[PAYMENT-DIALOG] verification success")), logs.join("\n"));
  assert.ok(logs.some((l) => l.includes("[NOTA-VERIFY-WINDOW] scheduling webviewWindow.close()")));
  assert.ok(!logs.some((l) => l.includes("data:image")), "no data URL in the logs");
  let after = await status(page, nota.id);
  assert.equal(after.status, "sebagian");
  assert.equal(after.totalTerbayar, 1_000_000);

  // The rest by transfer: the amount proposes what is left, the supplier's first account is chosen.
  ({ win, logs } = await verificationWindow(page, nota));
  await win.waitForSelector("[data-testid='payment-history']");
  assert.match(await win.textContent("[data-testid='payment-history']"), /Pembayaran ke-1Rp\s1\.000\.000.*CashDiverifikasi/);
  assert.equal(await win.inputValue("#jumlahBayar"), rp(due - 1_000_000));
  await chooseOption(win, "Pilih metode bayar", "Transfer");
  await win.waitForSelector("text=Bank account supplier: BRI - 053401002345501");
  // The form's own fields are checked first; the account's message stands under its field.
  await win.setInputFiles("[data-testid='proof-input']", { name: "bukti-2.png", mimeType: "image/png", buffer: PNG });
  await win.click("[data-testid='payment-submit']");
  await toastShown(win, "Periksa isian form");
  await win.waitForSelector("text=Rekening CV. ORVI VARLO wajib dipilih untuk metode pembayaran transfer");
  await chooseOption(win, "Pilih rekening CV. ORVI VARLO", "053401000111222");
  const closedAgain = win.waitForEvent("close").then(
    () => true,
    () => false,
  );
  await win.click("[data-testid='payment-submit']");
  assert.ok(await closedAgain, "the window closes itself after the payment");
  assert.ok(logs.some((l) => l.startsWith("[PAYMENT-DIALOG] verification success")), logs.join("\n"));
  after = await status(page, nota.id);
  assert.equal(after.status, "lunas");
  assert.equal(after.totalTerbayar, due);
  const second = after.pembayaran.find((p) => p.urutan === 2);
  assert.equal(second.metodeBayar, "transfer");
  assert.match(second.tanggalBayar, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:00[+-]\d{2}:\d{2}$/);
  assert.ok(second.buktiTransfer, "the proof's address is kept");
  await context.close();
});

test("a payment made in the payment window shows on the main window's list and header without a reload", async () => {
  const { context, page, arranged: nota } = await signedIn("owner", (p) => arrangeNota(p, { approved: true }));
  const mainLogs = [];
  page.on("console", (m) => mainLogs.push(m.text()));
  const loads = [];
  page.on("load", () => loads.push(page.url()));
  await goTo(page, "/nota");
  const row = page.locator("[data-testid='list-table'] tr", { hasText: nota.noNota });
  await row.filter({ hasText: "Siap Bayar" }).waitFor();
  const kasBefore = await invokeOk(page, "get_kas", { filters: null });
  const chipBefore = await page.textContent("[data-testid='cash-chip']");

  const { win, logs } = await verificationWindow(page, nota);
  await win.waitForSelector("[data-testid='pembayaran-dialog']");
  await chooseOption(win, "Pilih metode bayar", "Cash");
  await win.setInputFiles("[data-testid='proof-input']", { name: "bukti.png", mimeType: "image/png", buffer: PNG });
  await win.waitForSelector("[data-testid='proof-previews'] img");
  const closed = win.waitForEvent("close").then(
    () => true,
    () => false,
  );
  await win.click("[data-testid='payment-submit']");
  assert.ok(await closed, `the window closes itself after the payment: ${logs.join("\n")}`);

  // The main window reads the nota and the balance again on the payment window's word.
  await row.filter({ hasText: "Lunas" }).waitFor();
  const kasAfter = await invokeOk(page, "get_kas", { filters: null });
  const moved = kasAfter.find((k) => kasBefore.some((b) => b.id === k.id && b.sisa !== k.sisa));
  assert.ok(moved, "the payment moved a cash balance");
  const rp = `Rp\u00a0${new Intl.NumberFormat("id-ID").format(moved.sisa)}`;
  await page.waitForFunction((t) => document.querySelector("[data-testid='cash-chip']")?.textContent?.includes(t), rp);
  assert.notEqual(await page.textContent("[data-testid='cash-chip']"), chipBefore);
  assert.ok(mainLogs.some((l) => l.startsWith("[WRITE-REFRESH] another window wrote")), mainLogs.join("\n"));
  assert.deepEqual(loads, [], "the main window was not reloaded");
  await shot(page, "nota-payment-other-window-refreshed");
  await context.close();
});

test("a draft nota cannot be paid: the window says so, and the server refuses too", async () => {
  const { context, page, arranged: nota } = await signedIn("owner", (p) => arrangeNota(p, { approved: false }));
  const { win } = await verificationWindow(page, nota);
  await win.waitForSelector("[data-testid='payment-not-payable']");
  assert.match(await win.textContent("[data-testid='payment-not-payable']"), /berstatus Menunggu Approval/);
  await win.setInputFiles("[data-testid='proof-input']", { name: "bukti.png", mimeType: "image/png", buffer: PNG });
  assert.ok(await win.isDisabled("[data-testid='payment-submit']"));
  const refused = await invokeIn(page, "verify_pembayaran", {
    notaId: nota.id,
    jumlahBayar: 1000,
    metodeBayar: "cash",
    tanggalBayar: `${localToday()}T10:00:00+07:00`,
    buktiFotoBase64: `data:image/png;base64,${PNG.toString("base64")}`,
  });
  assert.equal(refused.ok, false);
  assert.match(refused.error, /Pembayaran hanya untuk nota berstatus siap bayar atau sebagian terbayar/);
  assert.equal((await status(page, nota.id)).status, "draft");
  await context.close();
});

test("a user without the right to pay is turned away", async () => {
  const { context } = await signedIn("admin");
  const win = await openWindow(context, "nota-verifikasi-x", "/nota/verifikasi?notaId=nothing&standalone=1");
  await win.waitForSelector("text=Anda tidak memiliki permission untuk mengakses Verifikasi Pembayaran Nota.");
  assert.ok(await win.isVisible("text=Akses Ditolak"));
  await win.click("button:has-text('Kembali')");
  await win.waitForFunction(() => location.pathname === "/");
  await context.close();
});

test("offline the payment cannot be sent and the window says it needs the server", async () => {
  const { context, page, arranged: nota } = await signedIn("owner", (p) => arrangeNota(p, { approved: true }));
  const { win } = await verificationWindow(page, nota);
  await win.waitForSelector("[data-testid='pembayaran-dialog']");
  await win.setInputFiles("[data-testid='proof-input']", { name: "bukti.png", mimeType: "image/png", buffer: PNG });
  await chooseOption(win, "Pilih metode bayar", "Cash");
  assert.ok(await win.isEnabled("[data-testid='payment-submit']"));
  await standin.stop();
  try {
    await win.waitForSelector("[data-testid='payment-offline']");
    assert.match(await win.textContent("[data-testid='payment-offline']"), /Pembayaran membutuhkan koneksi ke server/);
    assert.ok(await win.isDisabled("[data-testid='payment-submit']"));
    await shot(win, "nota-payment-offline", { fullPage: true });
  } finally {
    await standin.start();
    await untilOnline(page);
    await context.close();
  }
});
