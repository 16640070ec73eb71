// The users page and the permission matrix against the stand-in's demo users and roles: search,
// create, edit, reset a password and sign in with it, delete; choose a role, grant and revoke,
// create and edit a role.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { launch, openWindow, settled, shot, signedIn, signInToLayout, standin, standinToken, until, waitForToast } from "./harness.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const TABLE = "[data-testid='list-table']";
const tableRows = (page) => page.$$eval(`${TABLE} tbody tr`, (trs) => trs.map((tr) => tr.textContent ?? ""));

async function untilRows(page, predicate) {
  let rows = [];
  if (await until(async () => predicate((rows = await tableRows(page))))) return rows;
  assert.fail(`rows never matched: ${JSON.stringify(rows)}`);
}

test("the users page finds, creates, edits, resets a password and deletes a user", async () => {
  // A role switched off is offered to no user, in neither form.
  const token = await standinToken();
  const made = await fetch(`${standin.url}/roles`, {
    method: "POST",
    headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
    body: JSON.stringify({ name: "Gudang Lama", slug: "gudang-lama", isActive: false }),
  });
  assert.ok(made.ok, `POST /roles: ${made.status}`);
  const { context, page } = await signedIn(browser, { route: "/pengaturan/users" });
  await page.waitForSelector("text=User & Role Management");
  await untilRows(page, (rows) => rows.some((r) => r.includes("staff")));
  await shot(page, "users-page");

  await page.fill("input[placeholder='Cari username atau nama...']", "Staf");
  await untilRows(page, (rows) => rows.length === 1 && rows[0].includes("Staf Timbangan"));
  await page.fill("input[placeholder='Cari username atau nama...']", "");

  // Create: the dialog ticks the default role, the server gets the new user.
  await page.click("button:has-text('Tambah User')");
  await page.fill("input[placeholder='admin1']", "gudang1");
  await page.fill("input[placeholder='Minimal 6 karakter']", "rahasia-1");
  await page.fill("input[name='nama']", "Petugas Gudang");
  await shot(page, "users-create-dialog");
  await page.click("button:has-text('Simpan')");
  assert.ok((await waitForToast(page, "User berhasil ditambahkan")).ok);
  const created = await untilRows(page, (rows) => rows.some((r) => r.includes("gudang1")));
  assert.ok(created.find((r) => r.includes("gudang1")).includes("Admin"));

  // Edit: rename and take the role away (allowed in the edit form).
  await page.click(`${TABLE} >> text=gudang1`, { button: "right" });
  await page.click("[role=menuitem]:has-text('Edit')");
  await page.fill("input[name='nama']", "Kepala Gudang");
  const offered = await page.$$eval("[data-testid='role-checklist'] button[role=checkbox]", (b) => b.map((x) => x.getAttribute("aria-label")));
  assert.ok(offered.includes("Admin") && !offered.includes("Gudang Lama"), `offered: ${JSON.stringify(offered)}`);
  await page.click("[data-testid='role-checklist'] button[role=checkbox][aria-label='Admin']");
  await page.click("button:has-text('Update')");
  assert.ok((await waitForToast(page, "User berhasil diupdate")).ok);
  await untilRows(page, (rows) => rows.some((r) => r.includes("Kepala Gudang") && r.includes("No Role")));

  // Reset the password, then sign in with it in a window of its own.
  await page.click(`${TABLE} >> text=gudang1`, { button: "right" });
  await page.click("[role=menuitem]:has-text('Reset Password')");
  await page.fill("input[placeholder='Minimal 6 karakter']", "12345");
  await page.click("[role=dialog] button:has-text('Reset Password')");
  await page.waitForSelector("text=Password minimal 6 karakter");
  await page.fill("input[placeholder='Minimal 6 karakter']", "sandi-baru-9");
  await shot(page, "users-reset-password");
  await page.click("[role=dialog] button:has-text('Reset Password')");
  assert.ok((await waitForToast(page, "Password berhasil direset")).ok);
  // The server takes the new password (asked directly: a second sign-in here would change the
  // program's own session).
  const login = await fetch(`${standin.url}/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ username: "gudang1", password: "sandi-baru-9" }),
  });
  assert.equal(login.status, 200);

  // One's own row has no delete; another's is deleted after the question.
  // The header names the signed-in user too: the row is the table's.
  await page.click(`${TABLE} >> text=Pemilik Usaha`, { button: "right" });
  await page.waitForSelector("[role=menuitem]");
  assert.deepEqual(await page.$$eval("[role=menuitem]", (b) => b.map((x) => x.textContent)), ["Edit", "Reset Password"]);
  await page.keyboard.press("Escape");
  await page.click(`${TABLE} >> text=gudang1`, { button: "right" });
  await page.click("[role=menuitem]:has-text('Hapus')");
  await page.waitForSelector("text=Hapus User?");
  // It says what happens: the server removes the account, not a switch-off.
  const question = await page.textContent("[role=alertdialog]");
  assert.match(question, /Akun ini dihapus dari server/);
  assert.doesNotMatch(question, /soft delete|menonaktifkan/);
  await settled(page); // the dialog's opening fade
  await shot(page, "users-delete-dialog");
  await page.click("[role=alertdialog] button:has-text('Hapus')");
  assert.ok((await waitForToast(page, "User berhasil dihapus")).ok);
  await untilRows(page, (rows) => !rows.some((r) => r.includes("gudang1")));
  await context.close();
});

test("the matrix grants and revokes a role's permissions and creates and edits roles", async () => {
  const { context, page } = await signedIn(browser, { route: "/pengaturan/role-permissions" });
  try {
    await page.waitForSelector("text=Pilih role di kiri untuk mengatur permission");
  } finally {
    await shot(page, "matrix-opened");
  }
  await shot(page, "matrix-no-role");

  // A new role: the slug follows the name; created active as the switch says.
  await page.click("button:has-text('Tambah Role')");
  await page.fill("input[placeholder='e.g., Manager, Staff']", "Kepala Gudang 2");
  assert.equal(await page.inputValue("input[placeholder='e.g., manager, staff']"), "kepala-gudang-2");
  await shot(page, "matrix-role-dialog");
  await page.click("button:has-text('Create Role')");
  assert.ok((await waitForToast(page, "Role berhasil ditambahkan")).ok);
  const item = page.locator("[data-testid='role-item']", { hasText: "Kepala Gudang 2" });
  await item.waitFor();

  // Edit it: the slug stays.
  await item.locator("button[aria-label='Edit Kepala Gudang 2']").click();
  await page.fill("textarea", "Mengatur stok gudang");
  assert.equal(await page.isDisabled("input[placeholder='e.g., manager, staff']"), true);
  await page.click("button:has-text('Update Role')");
  assert.ok((await waitForToast(page, "Role berhasil diupdate")).ok);
  await page.waitForSelector("text=Mengatur stok gudang");

  // Choose it: nothing assigned; assign one, then revoke it.
  await item.click();
  await page.waitForSelector("[data-testid='active-count']:has-text('0 permission aktif')");
  const row = page.locator("[data-testid='permission-row']", { hasText: "mill:read" });
  await row.locator("button:has-text('Assign')").click();
  assert.ok((await waitForToast(page, "Permission berhasil di-assign ke role")).ok);
  await row.locator("button:has-text('Cabut')").waitFor();
  await page.waitForSelector("[data-testid='active-count']:has-text('1 permission aktif')");
  await shot(page, "matrix-role-assigned");
  await row.locator("button:has-text('Cabut')").click();
  assert.ok((await waitForToast(page, "Permission berhasil dihapus dari role")).ok);
  await row.locator("button:has-text('Assign')").waitFor();

  // A system role has no pencil.
  const owner = page.locator("[data-testid='role-item']", { hasText: "/owner" });
  assert.equal(await owner.locator("button[aria-label^='Edit']").count(), 0);
  await context.close();
});

test("a user without user:manage gets no administration menu", async () => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const page = await openWindow(context, "main", "/login");
  await signInToLayout(page, "admin");
  const links = await page.$$eval("[data-testid='sidebar-link']", (a) => a.map((x) => x.textContent));
  assert.ok(!links.includes("User"));
  assert.ok(!links.includes("Role & Permissions"));
  await context.close();
});
