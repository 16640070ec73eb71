// Shared set-up for the end-to-end tests: Debian's Chromium through playwright-core, resolved
// from ui/node_modules first and then from NODE_PATH.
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

export const bridgeUrl = new URL(process.env.CVV_BRIDGE_URL);
export const secret = bridgeUrl.searchParams.get("secret");
export const origin = bridgeUrl.origin;
export const home = process.env.CVV_HOME;

export async function launch() {
  return chromium.launch({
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
}

// Opens the application as the window with that label.
export async function openWindow(context, label = "main", route = "/") {
  const page = await context.newPage();
  const u = new URL(route, origin);
  u.searchParams.set("secret", secret);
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

// After the stand-in comes back, the application's monitor keeps its offline answer for a few
// seconds; a test that stopped the server waits here so the next one starts online.
export async function untilOnline(page, limitMs = 15000) {
  for (const until = Date.now() + limitMs; Date.now() < until; await page.waitForTimeout(250)) {
    const r = await invokeIn(page, "get_sync_status");
    if (r.ok && r.value?.isOnline) return true;
  }
  return false;
}

export async function control(pathname, body) {
  const r = await fetch(new URL(pathname, origin), {
    method: body === undefined ? "GET" : "POST",
    headers: { "X-Bridge-Secret": secret, "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return r.json();
}

// ---- the stand-in server (started by tests/e2e/run) ----------------------------------------

import { spawn } from "node:child_process";
import fs from "node:fs";

export const demoPassword = process.env.STANDIN_DEMO_PASSWORD;

async function standinUp() {
  try {
    return (await fetch(`${process.env.CVV_STANDIN_URL}/health`)).ok;
  } catch {
    return false;
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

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
    const pid = Number(fs.readFileSync(process.env.CVV_STANDIN_PIDFILE, "utf8"));
    try {
      process.kill(pid);
    } catch {
      // already gone
    }
    for (let i = 0; i < 50 && (await standinUp()); i++) await sleep(100);
  },
  async start() {
    if (await standinUp()) return;
    const log = fs.openSync(process.env.CVV_STANDIN_LOG, "a");
    const child = spawn(
      process.env.CVV_STANDIN_BIN,
      ["--demo", "--test-controls", "--port", process.env.CVV_STANDIN_PORT],
      { stdio: ["ignore", log, log], detached: true },
    );
    child.unref();
    fs.writeFileSync(process.env.CVV_STANDIN_PIDFILE, String(child.pid));
    for (let i = 0; i < 100 && !(await standinUp()); i++) await sleep(100);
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
