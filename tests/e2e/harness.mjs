// Shared set-up for the end-to-end tests: Debian's Chromium through playwright-core, resolved
// from ui/node_modules first and then from NODE_PATH.
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "../../ui/package.json"));

function loadPlaywright() {
  try {
    return require("playwright-core");
  } catch {
    for (const dir of (process.env.NODE_PATH ?? "").split(":").filter(Boolean)) {
      try {
        return createRequire(path.join(dir, "noop.js"))("playwright-core");
      } catch {
        // next
      }
    }
    throw new Error("playwright-core not found in ui/node_modules nor NODE_PATH");
  }
}

export const { chromium } = loadPlaywright();

// ---- the servers of this test file --------------------------------------------------------
// Every test file runs in its own process with its own stand-in server (demo business, test
// controls, a fixed loopback port so a test may stop and start it again at the same address)
// and its own bridge, home and data directory: files run side by side and share no state.

import { spawn } from "node:child_process";
import fs from "node:fs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * How long any wait of these tests waits for its state before it fails: generous enough for the
 * sanitizer build on two loaded cores. A passing test never waits this long.
 */
export const LONG = 60_000;
// A server or program starting: the sanitizer build seeding the demo business takes the longest.
const START = 3 * LONG;

/**
 * Asks `check` every `every` ms until it answers something truthy, which comes back; after
 * `timeout` ms the last (falsy) answer comes back. A wait for a state, never for a time.
 */
export async function until(check, { timeout = LONG, every = 100 } = {}) {
  for (const end = Date.now() + timeout; ; await sleep(every)) {
    const v = await check();
    if (v || Date.now() >= end) return v;
  }
}

// Waits until the file holds a line matching re; null when the process ended or time ran out.
async function awaitLine(file, re, child, limitMs = START) {
  for (const until = Date.now() + limitMs; Date.now() < until; await sleep(50)) {
    const text = fs.existsSync(file) ? fs.readFileSync(file, "utf8") : "";
    const m = text.match(re);
    if (m) return m;
    if (child.exitCode !== null || child.signalCode !== null) return null;
  }
  return null;
}

const children = new Set();
process.on("exit", () => {
  for (const c of children) {
    try {
      c.kill("SIGTERM");
    } catch {
      // already gone
    }
  }
});

// Started processes are recorded where tests/e2e/run can stop them if this process dies first.
function track(child) {
  children.add(child);
  child.unref();
  if (process.env.CVV_E2E_PIDS) fs.appendFileSync(process.env.CVV_E2E_PIDS, `${child.pid}\n`);
  child.on("exit", () => children.delete(child));
  return child;
}

const label = path.basename(process.argv[1] ?? "e2e", ".test.mjs");
const work = fs.mkdtempSync(path.join(process.env.CVV_E2E_WORK ?? "/tmp", `${label}-`));
fs.mkdirSync(path.join(work, "home"));
fs.mkdirSync(path.join(work, "data"));
const bin = process.env.CVV_BIN;
Object.assign(process.env, {
  CVV_HOME: path.join(work, "home"),
  CVV_STANDIN_LOG: path.join(work, "standin.log"),
});

// The running stand-in: stopped through its own handle, never by a number that may since belong
// to another process.
let standinChild = null;

function startStandin() {
  const log = fs.openSync(process.env.CVV_STANDIN_LOG, "a");
  // The first start takes any free port; a restart takes the same one again.
  const port = process.env.CVV_STANDIN_PORT ?? "0";
  const child = spawn(process.env.CVV_STANDIN_BIN, ["--demo", "--test-controls", "--port", port], {
    stdio: ["ignore", log, log],
  });
  fs.closeSync(log);
  standinChild = child;
  return track(child);
}

{
  const child = startStandin();
  const m = await awaitLine(process.env.CVV_STANDIN_LOG, /^\[STANDIN\] ✅ http:\/\/127\.0\.0\.1:(\d+)/m, child);
  if (!m) throw new Error(`the stand-in server did not start:\n${fs.readFileSync(process.env.CVV_STANDIN_LOG, "utf8")}`);
  process.env.CVV_STANDIN_PORT = m[1];
  process.env.CVV_STANDIN_URL = `http://127.0.0.1:${m[1]}`;
}

// One program instance on the bridge, with its own data directory; its page address.
async function startProgram(name, serverUrl = process.env.CVV_STANDIN_URL) {
  const dir = name === "main" ? work : path.join(work, name);
  const dataDir = path.join(dir, "data");
  fs.mkdirSync(dataDir, { recursive: true });
  const outLog = path.join(dir, "out.log");
  const errLog = path.join(dir, "err.log");
  const out = fs.openSync(outLog, "a");
  const err = fs.openSync(errLog, "a");
  const child = spawn(bin, [], {
    stdio: ["ignore", out, err],
    env: {
      ...process.env,
      HOME: process.env.CVV_HOME,
      CV_VARLO_DATA_DIR: dataDir,
      VITE_API_BASE_URL: serverUrl,
      CV_VARLO_SHELL: "bridge",
      CV_VARLO_BRIDGE_ADDR: "127.0.0.1:0",
      CV_VARLO_BRIDGE_TEST_CONTROLS: "1",
    },
  });
  fs.closeSync(out);
  fs.closeSync(err);
  // How a program ended goes beside its own log: a test that loses its program says why.
  child.on("exit", (code, signal) => {
    fs.appendFileSync(errLog, `[e2e] the program ended: exit code ${code}, signal ${signal}\n`);
  });
  track(child);
  const m = await awaitLine(outLog, /^\[BRIDGE\] ✅ (\S+)$/m, child);
  if (!m) {
    throw new Error(`the bridge did not start:\n${fs.readFileSync(outLog, "utf8")}\n${fs.readFileSync(errLog, "utf8")}`);
  }
  return m[1];
}

process.env.CVV_BRIDGE_URL = await startProgram("main");

export const bridgeUrl = new URL(process.env.CVV_BRIDGE_URL);
export const secret = bridgeUrl.searchParams.get("secret");
export const origin = bridgeUrl.origin;
export const home = process.env.CVV_HOME;

/** The browser; every context it opens waits `LONG` for a state before it fails. */
export async function launch() {
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options) => {
    const context = await newContext(options);
    context.setDefaultTimeout(LONG);
    return context;
  };
  return browser;
}

/**
 * A second program on the same stand-in (another device or user): its own bridge and data
 * directory. Give it to `signedIn` and `openWindow` as `program`. `serverUrl` puts something
 * between it and the stand-in (a link that can be cut).
 */
export async function startSecondProgram(name = "second", { serverUrl } = {}) {
  const url = new URL(await startProgram(name, serverUrl));
  return { origin: url.origin, secret: url.searchParams.get("secret") };
}

const firstProgram = { origin, secret };

// Opens the application as the window with that label.
export async function openWindow(context, label = "main", route = "/", program = firstProgram) {
  const page = await context.newPage();
  const u = new URL(route, program.origin);
  u.searchParams.set("secret", program.secret);
  if (label !== "main") u.searchParams.set("__label", label);
  await page.goto(u.toString());
  return page;
}

// One call from inside the page, the way the UI makes it.
export async function invokeIn(page, cmd, args = {}, label) {
  return page.evaluate(
    async ({ cmd, args, label }) => {
      const s = sessionStorage.getItem("cvv.bridge.secret") ?? new URLSearchParams(location.search).get("secret");
      const l = label ?? sessionStorage.getItem("cvv.window.label") ?? new URLSearchParams(location.search).get("__label") ?? "main";
      const r = await fetch("/__ipc", {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Bridge-Secret": s },
        body: JSON.stringify({ cmd, args, label: l }),
      });
      return r.json();
    },
    { cmd, args, label },
  );
}

const onlineIs = async (page, want) => {
  const r = await invokeIn(page, "get_sync_status");
  return r.ok && r.value?.isOnline === want;
};

// After the stand-in comes back, the application's monitor keeps its offline answer for a few
// seconds; a test that stopped the server waits here so the next one starts online.
export async function untilOnline(page, limitMs = LONG) {
  return until(() => onlineIs(page, true), { timeout: limitMs, every: 250 });
}

// After the stand-in stops, the monitor keeps its online answer for a few seconds: a test that
// needs the program to know it is offline waits here.
export async function untilOffline(page, limitMs = LONG) {
  return until(() => onlineIs(page, false), { timeout: limitMs, every: 250 });
}

/**
 * Waits until no animation or transition of the page (or of the element `selector` names) is
 * running: a dialog's fade, a toast's slide. Endless ones (spinners, skeletons) do not count.
 */
export async function settled(page, selector) {
  await page.waitForFunction(
    (sel) => {
      const root = sel ? document.querySelector(sel) : document;
      if (!root) return false;
      const animations = sel ? root.getAnimations({ subtree: true }) : document.getAnimations();
      return animations.every((a) => a.playState !== "running" || !Number.isFinite(a.effect?.getComputedTiming().endTime ?? Infinity));
    },
    selector ?? null,
  );
}

export async function control(pathname, body) {
  const r = await fetch(new URL(pathname, origin), {
    method: body === undefined ? "GET" : "POST",
    headers: { "X-Bridge-Secret": secret, "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return r.json();
}

// ---- the stand-in server ------------------------------------------------------------------

export const demoPassword = process.env.STANDIN_DEMO_PASSWORD;

/** An access token of a demo user, signed in straight at the stand-in, as another client does. */
export async function standinToken(username = "owner") {
  const r = await fetch(`${standin.url}/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ username, password: demoPassword }),
  });
  return (await r.json()).data.accessToken;
}

// The demo's prices run up to the day the stand-in started; a run that goes past midnight adds
// today's (the newest of each mill, dated today), as an office enters each morning.
export async function pricesForToday() {
  const token = await standinToken();
  const headers = { Authorization: `Bearer ${token}`, "Content-Type": "application/json" };
  const day = localToday();
  for (const resource of ["harga-tbs", "harga-brondolan", "harga-berat-mentah"]) {
    const rows = (await (await fetch(`${standin.url}/${resource}?limit=10000`, { headers })).json()).data ?? [];
    const newest = new Map();
    for (const row of rows) {
      if (!newest.has(row.millId) || newest.get(row.millId).tanggal < row.tanggal) newest.set(row.millId, row);
    }
    for (const row of newest.values()) {
      if (row.tanggal.slice(0, 10) >= day) continue;
      const r = await fetch(`${standin.url}/${resource}`, {
        method: "POST",
        headers,
        body: JSON.stringify({ millId: row.millId, tanggal: day, hargaKontrak: row.hargaKontrak, hargaKeSupplier: row.hargaKeSupplier }),
      });
      assert.ok(r.ok || r.status === 409, `POST /${resource} for ${day}: ${r.status} ${await r.text()}`);
    }
  }
}

async function standinUp() {
  try {
    return (await fetch(`${process.env.CVV_STANDIN_URL}/health`)).ok;
  } catch {
    return false;
  }
}

export const standin = {
  url: process.env.CVV_STANDIN_URL,
  /** One action of the stand-in's test controls (set_ttl, expire_tokens, fail_next, …). */
  async control(body) {
    const r = await fetch(`${process.env.CVV_STANDIN_URL}/__control`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body),
    });
    return r.json();
  },
  async stop() {
    if (standinChild?.exitCode === null && standinChild.signalCode === null) standinChild.kill("SIGTERM");
    await until(async () => !(await standinUp()));
  },
  async start() {
    if (await standinUp()) return;
    startStandin();
    await until(standinUp, { timeout: START });
  },
};

// Every toast a page shows, kept in its session storage (give it to addInitScript).
export function recordToasts() {
  const seen = new WeakSet();
  new MutationObserver(() => {
    for (const el of document.querySelectorAll("[data-sonner-toast]")) {
      if (seen.has(el)) continue;
      seen.add(el);
      const list = JSON.parse(sessionStorage.getItem("e2e-toasts") ?? "[]");
      list.push(el.textContent);
      sessionStorage.setItem("e2e-toasts", JSON.stringify(list));
    }
  }).observe(document, { childList: true, subtree: true });
}

export const toasts = (page) => page.evaluate(() => JSON.parse(sessionStorage.getItem("e2e-toasts") ?? "[]"));

const oneSpace = (text) => text.replace(/\s/g, " ");

// Waits until a recorded toast starts with the text; the toasts seen when time ran out otherwise.
export async function waitForToast(page, start, limitMs = LONG) {
  let seen = [];
  const ok = await until(
    async () => {
      seen = await toasts(page);
      // Money texts carry the locale's no-break space; any blank matches any blank.
      return seen.some((t) => oneSpace(t).startsWith(oneSpace(start)));
    },
    { timeout: limitMs },
  );
  return { ok, seen };
}

// ---- the steps every screen's test takes ----------------------------------------------------

/** Where this run keeps screenshots; unset, none are taken (steps only a screenshot needs may go). */
export const shotsDir = process.env.CVV_SCREENSHOTS || undefined;

/** Keeps a screenshot of the page as `name`.png when CVV_SCREENSHOTS names a directory. */
export async function shot(page, name, options = {}) {
  if (shotsDir) await page.screenshot({ path: path.join(shotsDir, `${name}.png`), ...options });
}

/** Fills in the sign-in form and sends it; what follows is the caller's to wait for. */
export async function signIn(page, username = "owner", password = demoPassword) {
  await page.waitForSelector("#username");
  await page.fill("#username", username);
  await page.fill("#password", password);
  await page.click("button[type=submit]");
}

export const LAYOUT = "[data-testid='app-sidebar']";

/** Signs in and waits for the signed-in layout. */
export async function signInToLayout(page, username = "owner") {
  await signIn(page, username);
  await page.waitForSelector(LAYOUT);
}

/** Moves the page to a route of the application the way its own links do, without a reload. */
export async function goTo(page, route) {
  await page.evaluate((r) => {
    history.pushState({}, "", r);
    dispatchEvent(new PopStateEvent("popstate"));
  }, route);
}

/**
 * A new browser context with the main window on the sign-in page, signed in as `username` and
 * then, with `route`, moved there. The toasts the page shows are recorded (see `toasts`);
 * `arrange(page)` runs on the sign-in page before the form is filled in, and its answer comes
 * back as `arranged`.
 */
export async function signedIn(
  browser,
  { username = "owner", route, viewport = { width: 1400, height: 900 }, timezoneId, clock = false, arrange, program } = {},
) {
  const context = await browser.newContext({ viewport, ...(timezoneId ? { timezoneId } : {}) });
  if (clock) await context.clock.install();
  await context.addInitScript(recordToasts);
  const page = await openWindow(context, "main", "/login", program);
  await page.waitForSelector("#username");
  const arranged = arrange ? await arrange(page) : undefined;
  await signInToLayout(page, username);
  if (route) await goTo(page, route);
  return { context, page, arranged };
}

/** One call from inside the page that must succeed; its value. */
export async function invokeOk(page, cmd, args = {}) {
  const r = await invokeIn(page, cmd, args);
  assert.ok(r.ok, `${cmd}: ${r.error}`);
  return r.value;
}

/** Today in the local calendar of this machine, "yyyy-MM-dd". */
export function localToday() {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}
