// A session that stays: with access tokens that last 20 seconds, the back end renews them on its
// own while the user moves through the menu for two minutes, and the page follows that session
// instead of signing the user out; an offline session promoted online stays signed in too.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import {
  LAYOUT,
  invokeOk,
  launch,
  openWindow,
  recordToasts,
  shot,
  signIn,
  signedIn,
  standin,
  until,
  untilOffline,
  untilOnline,
  waitForToast,
} from "./harness.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const MENU = ["/nota", "/reflas", "/master/supplier", "/master/mill", "/pengaturan/profile", "/pengaturan/sync", "/"];

// One click on a menu entry, done when its screen is shown and the user is still signed in.
async function visit(page, path) {
  await page.click(`${LAYOUT} a[href='${path}']`);
  await page.waitForURL((u) => u.pathname === path);
  await page.waitForSelector(LAYOUT);
  assert.notEqual(new URL(page.url()).pathname, "/login");
}

test("two minutes in the menu with 20-second tokens keep the user signed in", async () => {
  await standin.control({ action: "set_ttl", access: 20 });
  const { context, page } = await signedIn(browser);
  const tokens = new Set([await invokeOk(page, "get_stored_access_token")]);
  const end = Date.now() + 120_000;
  for (let i = 0; Date.now() < end; i++) {
    await visit(page, MENU[i % MENU.length]);
    tokens.add(await invokeOk(page, "get_stored_access_token"));
  }
  // The back end renewed the token on its own along the way; the page never left the session.
  assert.ok(tokens.size >= 2, `tokens seen: ${tokens.size}`);
  await visit(page, "/nota");
  assert.equal(await page.locator("#username").count(), 0);
  await shot(page, "session-after-renewals");
  await context.close();
});

test("an offline session promoted online when the server returns stays signed in", async () => {
  // A first online sign-in leaves the offline login ready; then that session ends.
  const first = await signedIn(browser);
  await invokeOk(first.page, "logout");
  await first.context.close();

  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  await context.addInitScript(recordToasts);
  const page = await openWindow(context, "main", "/login");
  await standin.stop();
  try {
    await untilOffline(page);
    // A wrong password checked on this device is told in its own words.
    await signIn(page, "owner", "bukan-passwordnya");
    const wrong = await waitForToast(page, "Login gagalPassword salah");
    assert.ok(wrong.ok, JSON.stringify(wrong.seen));
    await signIn(page, "owner");
    await page.waitForSelector(LAYOUT);
    assert.equal(await invokeOk(page, "get_stored_access_token"), "OFFLINE");
  } finally {
    await standin.start();
  }
  await untilOnline(page);
  // A request after the return promotes the session; the menu keeps the user in throughout.
  let k = 0;
  const promoted = await until(
    async () => {
      await visit(page, MENU[k++ % MENU.length]);
      return (await invokeOk(page, "get_stored_access_token")) !== "OFFLINE";
    },
    { timeout: 90_000, every: 200 },
  );
  assert.ok(promoted, "the offline session was never promoted");
  for (const path of MENU) await visit(page, path);
  await context.close();
});
