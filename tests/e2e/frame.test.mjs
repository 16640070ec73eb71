// The frame of the application against the stand-in's demo business: sign-in, guard, layout,
// menu, session expiry, idle sign-out, offline sign-in, the not-found page.
import assert from "node:assert/strict";
import zlib from "node:zlib";
import { after, before, test } from "node:test";

import { launch, openWindow, origin, standin, recordToasts, shot, shotsDir, signIn, signInToLayout, toasts, until } from "./harness.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// Every toast text a page shows, kept in session storage so that it survives the page's own
// reload to the sign-in page.

async function freshPage(route = "/", { clock = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  if (clock) await context.clock.install();
  await context.addInitScript(recordToasts);
  const page = await openWindow(context, "main", route);
  return { context, page };
}

async function signedInAs(page, username) {
  await page.goto(new URL("/login", origin).toString());
  await signInToLayout(page, username);
}

async function menuOf(page) {
  return page.$$eval("[data-testid='app-sidebar'] nav a", (links) => links.map((a) => a.textContent.trim()));
}

test("an address asked for without a session leads to the sign-in page, keeping the address", async () => {
  const { context, page } = await freshPage("/nota/buat?supplier=7");
  await page.waitForSelector("text=Selamat datang kembali");
  const u = new URL(page.url());
  assert.equal(u.pathname, "/login");
  assert.ok(u.searchParams.get("redirect").startsWith("/nota/buat?supplier=7"), u.search);
  assert.equal(await page.textContent("[data-testid='login-version']"), "v2.6.0");
  await shot(page, "login");
  await context.close();
});

test("the sign-in page loads little script", async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const scripts = [];
  page.on("response", async (r) => {
    if (r.request().resourceType() === "script") scripts.push(r.body().then((b) => zlib.gzipSync(b).length));
  });
  const u = new URL("/login", origin);
  u.searchParams.set("secret", new URL(process.env.CVV_BRIDGE_URL).searchParams.get("secret"));
  await page.goto(u.toString());
  await page.waitForSelector("#username");
  await page.waitForLoadState("networkidle");
  const sizes = await Promise.all(scripts);
  const kb = sizes.reduce((a, b) => a + b, 0) / 1024;
  console.log(`[bench] sign-in page JavaScript: ${sizes.length} files, ${kb.toFixed(1)} kB gzip`);
  assert.ok(kb <= 250, `${kb.toFixed(1)} kB`);
  await context.close();
});

test("a wrong password shows the credentials toast and stays on the sign-in page", async () => {
  const { context, page } = await freshPage("/login");
  await signIn(page, "owner", "salah-sekali");
  await page.waitForSelector("text=Periksa kembali kredensial Anda dan coba lagi.");
  assert.ok((await toasts(page)).some((t) => t.includes("Username atau password salah")));
  assert.equal(new URL(page.url()).pathname, "/login");
  await context.close();
});

test("empty fields are refused before anything is sent", async () => {
  const { context, page } = await freshPage("/login");
  await page.fill("#username", "");
  await page.click("button[type=submit]");
  await page.waitForSelector("text=Username harus diisi");
  await page.waitForSelector("text=Password harus diisi");
  await context.close();
});

test("the owner signs in, lands on the layout with header and menu, and signs out", async () => {
  const { context, page } = await freshPage("/login");
  await signIn(page, "owner");
  await page.waitForSelector("[data-testid='app-sidebar']");
  assert.equal(new URL(page.url()).pathname, "/");
  // The program opens on the dashboard, which greets the user by name.
  await page.waitForSelector("h1:has-text('Pemilik Usaha 👋')");
  const user = await page.textContent("[data-testid='user-menu']");
  assert.match(user, /Pemilik Usaha/);
  assert.match(user, /Owner/);
  assert.ok((await toasts(page)).some((t) => t.includes("Login berhasil!")));
  // The cash book's balance is in the header; widgets of subsystems not built yet stay away, and say nothing.
  await page.waitForSelector("[data-testid='cash-chip']");
  assert.match(await page.textContent("[data-testid='cash-chip']"), /^Saldo Kas: Rp/);
  assert.ok(!(await toasts(page)).some((t) => /not found/i.test(t)));
  if (shotsDir) {
    await page.waitForSelector("[data-sonner-toast]", { state: "detached" }).catch(() => {});
    await shot(page, "layout-owner");
    await page.click("[data-testid='user-menu']");
    await shot(page, "layout-user-menu");
    await page.keyboard.press("Escape");
    await page.waitForSelector("text=Akun Saya", { state: "detached" });
  }

  await page.click("[data-testid='user-menu']");
  await page.click("text=Logout");
  await page.waitForURL((u) => u.pathname === "/login");
  assert.ok((await toasts(page)).some((t) => t.includes("Logout berhasil")));
  // Signed out: the layout is no longer reachable. The page may leave for the sign-in page itself
  // before its load ends, which ends the test's navigation early: the address decides.
  await page.goto(new URL("/", origin).toString()).catch((e) => {
    if (!/ERR_ABORTED/.test(e.message)) throw e;
  });
  await page.waitForURL((u) => u.pathname === "/login");
  await context.close();
});

test("the menus of the owner and the staff user follow the route-permission table", async () => {
  const expected = {
    // Only screens that are built are listed; the table hides nothing of them for either user.
    owner: [
      "Dashboard",
      "Sync Status & Konflik",
      "Kesehatan Data",
      "Mill / PKS",
      "PT",
      "Relasi",
      "Harga TBS",
      "Harga Brondolan",
      "Harga Berat Mentah",
      "PPN/PPH Mill",
      "Bank Account",
      "Input Reflas",
      "Buat Nota",
      "Daftar Reflas",
      "Approval Nota",
      "Daftar Nota",
      "Ambil Modal",
      "Transfer Antar Kas Internal",
      "Transfer Keluar Non TBS",
      "Operasional",
      "Laporan Harian Pembukuan",
      "History Alokasi Modal",
      "Settings Modal",
      "Input BA",
      "Rekonsiliasi",
      "Salah Bayar",
      "Ringkasan",
      "Pembayaran Mill",
      "Laba per Mill",
      "Aset Non-Kas",
      "Utang Piutang",
      "Dokumen Penting",
      "Kategori",
      "Lap. Pembelian TBS",
      "Laporan PPN",
      "Faktur Pajak",
      "Pajak Operasional",
      "Unduh Data",
      "Profile",
      "User",
      "Role & Permissions",
      "Pengaturan Approval",
      "Profil Perusahaan",
      "Sync Status & Konflik (Push ke API)",
    ],
    staff: [
      "Dashboard",
      "Sync Status & Konflik",
      "Input Reflas",
      "Buat Nota",
      "Daftar Reflas",
      "Daftar Nota",
      "Profile",
      "Sync Status & Konflik (Push ke API)",
    ],
  };
  for (const [name, menu] of Object.entries(expected)) {
    const { context, page } = await freshPage("/login");
    await signedInAs(page, name);
    assert.deepEqual(await menuOf(page), menu, name);
    const keys = await page.evaluate(() => JSON.parse(localStorage.getItem("auth-storage")).state.user.permissions);
    assert.equal(keys.includes("report:profit"), name === "owner", name);
    assert.equal(keys.includes("user:manage"), name === "owner", name);
    await context.close();
  }
});

test("an unknown address inside the signed-in area shows the not-found page in the frame", async () => {
  const { context, page } = await freshPage("/login");
  await signedInAs(page, "staff");
  await page.goto(new URL("/foo/bar", origin).toString());
  await page.waitForSelector("[data-testid='not-found']");
  assert.match(await page.textContent("[data-testid='not-found']"), /Halaman Tidak Ditemukan/);
  assert.equal((await page.textContent("[data-testid='not-found'] code"))?.trim(), "/foo/bar");
  assert.ok(await page.$("[data-testid='app-sidebar']"));
  await page.click("text=Kembali ke Dashboard");
  await page.waitForURL((u) => u.pathname === "/");
  await context.close();
});

test("a redirect target outside the application goes to the dashboard", async () => {
  for (const target of ["https://example.com/x", "//example.com/x", "/\\example.com", "javascript:alert(1)"]) {
    const { context, page } = await freshPage(`/login?redirect=${encodeURIComponent(target)}`);
    await signIn(page, "staff");
    await page.waitForSelector("[data-testid='app-sidebar']");
    const u = new URL(page.url());
    assert.equal(u.origin, origin, target);
    assert.equal(u.pathname, "/", target);
    await context.close();
  }
});

test("garbled stored state starts clean instead of a blank page", async () => {
  const context = await browser.newContext();
  await context.addInitScript(() => {
    if (sessionStorage.getItem("e2e-garbled")) return;
    sessionStorage.setItem("e2e-garbled", "1");
    localStorage.setItem("auth-storage", "{not json");
    localStorage.setItem("ui-storage", JSON.stringify({ state: { theme: "banana", sidebarCollapsed: "ya" }, version: 0 }));
    localStorage.setItem("notification-storage", JSON.stringify({ state: { notifications: 42, filter: 1 }, version: 0 }));
  });
  const page = await openWindow(context, "main", "/");
  await page.waitForSelector("text=Selamat datang kembali");
  await signIn(page, "staff");
  await page.waitForSelector("[data-testid='app-sidebar']");
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains("banana")), false);
  await context.close();
});

test("an ended session signs the user out once: one toast, one trip to the sign-in page", async () => {
  {
    const { context, page } = await freshPage("/login");
    await signedInAs(page, "owner");
    // A trip is an arrival at the sign-in page from another address, by a page load or by the
    // router: which one comes first depends on which read notices the end first. Counted from
    // before the end, since a read of the page may notice it before the reload.
    let logins = 0;
    let last = new URL(page.url()).pathname;
    page.on("framenavigated", (frame) => {
      if (frame !== page.mainFrame()) return;
      const now = new URL(frame.url()).pathname;
      if (now === "/login" && last !== "/login") logins++;
      last = now;
    });
    // The server ends every token it gave, the renewal's too.
    await standin.control({ action: "expire_tokens" });
    // Calls of the page still on their way (a second ending would come from one of them).
    const open = new Set();
    page.on("request", (r) => r.url().endsWith("/__ipc") && open.add(r));
    page.on("requestfinished", (r) => open.delete(r));
    page.on("requestfailed", (r) => open.delete(r));
    // A new page asks the server for the profile: the token and its renewal have both ended.
    await page.reload();
    await page.waitForURL((u) => u.pathname === "/login");
    await page.waitForSelector("#username");
    await page.waitForLoadState("load");
    assert.ok(await until(() => open.size === 0), `${open.size} calls never ended`);
    const shown = (await toasts(page)).filter((t) => t.includes("Sesi Anda telah berakhir"));
    assert.equal(shown.length, 1, JSON.stringify(await toasts(page)));
    assert.equal(logins, 1);
    await context.close();
  }
});

test("eight hours without input sign the user out", async () => {
  const { context, page } = await freshPage("/login", { clock: true });
  await signedInAs(page, "staff");
  await page.clock.fastForward("07:59:00");
  await page.mouse.move(300, 300);
  await page.mouse.move(310, 320);
  await page.clock.fastForward("00:02:00");
  // Input at 7 h 59 min started the period again.
  assert.equal(new URL(page.url()).pathname, "/");
  await page.clock.fastForward("08:00:05");
  await page.waitForURL((u) => u.pathname === "/login");
  assert.ok((await toasts(page)).some((t) => t.includes("Sesi Anda telah berakhir")));
  await context.close();
});

test("with the server stopped the last account signs in offline", async () => {
  const { context, page } = await freshPage("/login");
  await signedInAs(page, "admin");
  await page.click("[data-testid='user-menu']");
  await page.click("text=Logout");
  await page.waitForURL((u) => u.pathname === "/login");
  await standin.stop();
  try {
    await signIn(page, "admin");
    await page.waitForSelector("[data-testid='app-sidebar']");
    assert.ok((await toasts(page)).some((t) => t.includes("Login offline berhasil")));
    assert.match(await page.textContent("[data-testid='user-menu']"), /Admin Kantor/);
    await page.click("[data-testid='user-menu']");
    await page.click("text=Logout");
    await page.waitForURL((u) => u.pathname === "/login");
    // Another account needs the server.
    await signIn(page, "staff");
    await page.waitForSelector("text=Login gagal");
  } finally {
    await standin.start();
    await context.close();
  }
});
