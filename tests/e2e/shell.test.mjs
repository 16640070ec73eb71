import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { control, home, invokeIn, launch, openWindow, origin, secret, signedIn } from "./harness.mjs";

let browser;
let context;
before(async () => {
  browser = await launch();
  context = await browser.newContext();
});
after(async () => {
  await browser?.close();
});

test("the sign-in page shows the product's version from the back end", async () => {
  const page = await openWindow(context);
  if ((await page.content()).includes("/fallback.js")) {
    // The shell's own page, embedded when no built user interface exists.
    await page.waitForSelector("body[data-ready='1']");
    assert.equal(await page.textContent("#app-name"), "cv-varlo");
    assert.equal(await page.textContent("#app-version"), "2.6.0");
  } else {
    await page.waitForSelector("[data-testid='login-version']");
    assert.equal((await page.textContent("[data-testid='login-version']"))?.trim(), "v2.6.0");
  }
  await page.close();
});

test("asset paths fall back to the entry page", async () => {
  const page = await openWindow(context);
  const entry = await (await page.request.get(`${origin}/index.html`)).text();
  // The entry page's own script, whatever the build named it.
  const src = entry.match(/<script[^>]*src="([^"]+)"/)[1];
  const script = await (await page.request.get(origin + src)).text();
  const dot = src.lastIndexOf(".");
  const cases = [
    ["/", entry, "text/html"],
    ["/nota/approval", entry, "text/html"],
    [`${src}/`, script, "text/javascript"],
    [`${src.slice(0, dot)}%2E${src.slice(dot + 1)}`, script, "text/javascript"],
    [src.toUpperCase(), entry, "text/html"],
  ];
  for (const [p, body, type] of cases) {
    const r = await page.request.get(origin + p);
    assert.equal(r.status(), 200, p);
    assert.ok(r.headers()["content-type"].startsWith(type), `${p}: ${r.headers()["content-type"]}`);
    assert.equal(await r.text(), body, p);
    assert.match(r.headers()["content-security-policy"], /script-src 'self'/);
  }
  await page.close();
});

test("requests without the secret or from a foreign origin get 403", async () => {
  const plain = await fetch(`${origin}/`);
  assert.equal(plain.status, 403);
  assert.equal(await plain.text(), "");
  const wrong = await fetch(`${origin}/__ipc`, { method: "POST", headers: { "X-Bridge-Secret": "x" }, body: "{}" });
  assert.equal(wrong.status, 403);
  const foreign = await fetch(`${origin}/__ipc`, {
    method: "POST",
    headers: { "X-Bridge-Secret": secret, Origin: "http://evil.example" },
    body: JSON.stringify({ cmd: "plugin:app|version" }),
  });
  assert.equal(foreign.status, 403);
  const events = await fetch(`${origin}/__events?label=main`);
  assert.equal(events.status, 403);
});

test("IPC round trips and their error texts", async () => {
  const page = await openWindow(context);
  assert.deepEqual(await invokeIn(page, "format_money", { amount: 1500000 }), { ok: true, value: "Rp 1.500.000" });
  assert.deepEqual(await invokeIn(page, "no_such_command"), { ok: false, error: "Command no_such_command not found", kind: "not_found" });
  const missing = await invokeIn(page, "format_money", {});
  assert.equal(missing.ok, false);
  assert.match(missing.error, /missing required key amount/);
  assert.deepEqual(await invokeIn(page, "plugin:app|identifier"), { ok: true, value: "com.user.cv-varlo" });
  await page.close();
});

test("plugin commands are gated by the calling window's label", async () => {
  const page = await openWindow(context);
  const cases = [
    ["main", "plugin:updater|check", true],
    ["main", "plugin:process|restart", true],
    ["main", "plugin:process|exit", false],
    ["invoice-preview-1", "plugin:window|close", false],
    ["invoice-preview-1", "plugin:notification|is_permission_granted", true],
    ["nota-123", "plugin:notification|is_permission_granted", false],
    ["nota-123", "plugin:window|close", true],
    ["ba-detail-9", "plugin:event|listen", true],
    ["standalone-image-viewer", "plugin:updater|check", false],
    ["Main", "plugin:app|version", false],
    ["other", "plugin:fs|read_file", false],
    ["other", "format_money", true],
  ];
  for (const [label, cmd, allowed] of cases) {
    const args = cmd === "format_money" ? { amount: 1 } : {};
    const r = await invokeIn(page, cmd, args, label);
    const refused = r.ok === false && r.error === `Command ${cmd} not allowed by ACL`;
    assert.equal(!refused, allowed, `${label} ${cmd}: ${JSON.stringify(r)}`);
  }
  await page.close();
});

test("fs writes and reads inside the scope and refuses paths outside it", async () => {
  const page = await openWindow(context);
  const inside = path.join(home, "laporan.txt");
  const data = Buffer.from("halo dunia").toString("base64");
  assert.deepEqual(await invokeIn(page, "plugin:fs|write_file", { path: inside, data }), { ok: true, value: null });
  assert.equal(fs.readFileSync(inside, "utf8"), "halo dunia");
  assert.deepEqual(await invokeIn(page, "plugin:fs|read_file", { path: inside }), { ok: true, value: data });
  assert.deepEqual(await invokeIn(page, "plugin:fs|stat", { path: inside }), {
    ok: true,
    value: { isDirectory: false, isFile: true, size: 10 },
  });
  for (const p of ["/etc/passwd", `${home}/../escape.txt`]) {
    assert.deepEqual(await invokeIn(page, "plugin:fs|read_file", { path: p }), { ok: false, error: `forbidden path: ${p}`, kind: "permission" });
    assert.deepEqual(await invokeIn(page, "plugin:fs|stat", { path: p }), { ok: false, error: `forbidden path: ${p}`, kind: "permission" });
  }
  // A path picked in the save dialog becomes writable.
  const picked = path.join(path.dirname(home), "picked.txt");
  await control("/__test/dialog", { answer: picked });
  assert.deepEqual(await invokeIn(page, "plugin:dialog|save", { options: { defaultPath: "x.txt" } }), { ok: true, value: picked });
  assert.deepEqual(await invokeIn(page, "plugin:fs|write_file", { path: picked, data }), { ok: true, value: null });
  assert.equal(fs.readFileSync(picked, "utf8"), "halo dunia");
  fs.rmSync(picked);
  await page.close();
});

test("events reach the pages that listen, and windows are created once per label", async () => {
  const main = await openWindow(context);
  await main.waitForSelector("body[data-ready='1'], [data-testid='login-version']");
  const other = await openWindow(context, "nota-42");
  const listen = (page) =>
    page.evaluate(() => {
      window.__got = [];
      const s = sessionStorage.getItem("cvv.bridge.secret");
      // The guard may have moved the page to the sign-in page; the shell kept the label.
      const label = sessionStorage.getItem("cvv.window.label") ?? new URLSearchParams(location.search).get("__label") ?? "main";
      const es = new EventSource(`/__events?label=${label}&secret=${s}`);
      es.onmessage = (m) => window.__got.push(JSON.parse(m.data));
      return new Promise((resolve) => (es.onopen = () => resolve()));
    });
  await listen(main);
  await listen(other);

  assert.equal((await invokeIn(main, "plugin:event|emit", { event: "sync-progress", payload: { phase: "x" } })).ok, true);
  assert.equal(
    (await invokeIn(main, "plugin:event|emit_to", { target: "nota-42", event: "only-nota", payload: 1 })).ok,
    true,
  );
  // The back end's own events cannot come from a page (here: closing another window).
  for (const [cmd, event] of [["emit_to", "__cvv:close"], ["emit", "auth:session-expired"], ["emit", "window:destroyed"]]) {
    assert.deepEqual(await invokeIn(main, `plugin:event|${cmd}`, { target: "nota-42", event }), {
      ok: false, error: `the event ${event} can only be sent by the application itself`, kind: "permission",
    });
  }
  await other.waitForFunction(() => window.__got.some((e) => e.event === "only-nota"));
  // The back end's own sync may tell its progress too: the page's event is the one with phase "x".
  for (const page of [main, other])
    await page.waitForFunction(() => window.__got.some((e) => e.event === "sync-progress" && e.payload?.phase === "x"));
  assert.deepEqual(
    (await other.evaluate(() => window.__got)).find((e) => e.event === "sync-progress" && e.payload?.phase === "x"),
    { event: "sync-progress", payload: { phase: "x" } },
  );
  assert.equal((await main.evaluate(() => window.__got)).some((e) => e.event === "only-nota"), false);

  const made = await invokeIn(main, "plugin:webview|create_webview_window", {
    label: "standalone-x", url: "/nota?standalone=1", title: "Nota", width: 950, height: 750,
  });
  assert.deepEqual(made, { ok: true, value: null });
  const again = await invokeIn(main, "plugin:webview|create_webview_window", { label: "standalone-x", url: "/" });
  assert.deepEqual(again, { ok: false, error: "a window with label `standalone-x` already exists", kind: "internal" });
  const external = await invokeIn(main, "plugin:webview|create_webview_window", { label: "standalone-y", url: "https://evil.example/" });
  assert.equal(external.ok, false);
  await main.waitForFunction(() => window.__got.some((e) => e.event === "window:created" && e.payload.label === "standalone-x"));

  await other.close();
  await main.waitForFunction(() => window.__got.some((e) => e.event === "window:destroyed" && e.payload.label === "nota-42"));
  await main.close();
});

test("the opener only takes the allowed kinds of address; notifications are recorded", async () => {
  const page = await openWindow(context);
  assert.deepEqual(await invokeIn(page, "plugin:opener|open_url", { url: "https://contoh.co.id" }), { ok: true, value: null });
  assert.deepEqual(await invokeIn(page, "plugin:opener|open_url", { url: "file:///etc/passwd" }), {
    ok: false, error: "Not allowed to open url file:///etc/passwd", kind: "permission",
  });
  await invokeIn(page, "plugin:notification|notify", { options: { title: "Sinkronisasi", body: "Selesai" } });
  const state = await control("/__test/state");
  assert.ok(state.opened.includes("https://contoh.co.id"));
  assert.deepEqual(state.notifications.at(-1), { title: "Sinkronisasi", body: "Selesai" });
  const noImage = await invokeIn(page, "plugin:clipboard-manager|read_image");
  assert.equal(noImage.ok, false);
  await page.close();
});

test("the photo viewer's window shows a gallery sent in its address: counter, arrows and labels", async () => {
  // As the screens open it: every parameter text, the gallery a JSON list.
  const gallery = [
    { src: "uploads/reflas/a.jpg", label: "Foto Reflas RF-1" },
    { src: "uploads/reflas/b.jpg", label: "Surat Jalan RF-1" },
    { src: "uploads/reflas/c.jpg" },
  ];
  const search = new URLSearchParams({ src: gallery[0].src, title: "Foto Reflas", gallery: JSON.stringify(gallery), index: "1", standalone: "1" });
  const signed = await signedIn(browser);
  const page = await openWindow(signed.context, "standalone-image-viewer", `/image-viewer?${search}`);
  const counter = page.locator("[data-testid='gallery-counter']");
  await counter.waitFor();
  assert.equal(await counter.textContent(), "2 / 3");
  assert.equal(await page.textContent("h1"), "Surat Jalan RF-1");
  await page.keyboard.press("ArrowRight");
  await page.waitForSelector("[data-testid='gallery-counter']:text-is('3 / 3')");
  // A photo without a label takes the window's title; the last one has no next.
  assert.equal(await page.textContent("h1"), "Foto Reflas");
  assert.equal(await page.isDisabled("button[title='Foto berikutnya (→)']"), true);
  await page.click("button[title='Foto sebelumnya (←)']");
  await page.waitForSelector("[data-testid='gallery-counter']:text-is('2 / 3')");
  await signed.context.close();
});
