// At 1024×768, the smallest window the office uses: the screens whose figures or columns ran out
// of room keep every amount whole inside its card, the header's parts side by side without
// overlap, and every table column in view. Checked by the elements' geometry, with a screenshot.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { goTo, launch, shot, signedIn } from "./harness.mjs";

let browser;
let owner;
before(async () => {
  browser = await launch();
  owner = await signedIn(browser, { viewport: { width: 1024, height: 768 } });
});
after(async () => {
  await owner?.context.close();
  await browser?.close();
});

/**
 * What does not fit among the elements `selector` finds: a text wider than its box, a box that
 * leaves the element `within` names (its nearest ancestor matching it), two boxes that overlap.
 * Without `text`, only the boxes are compared (a badge may stand out of its button on purpose).
 */
function misfits(page, selector, within, { text = true } = {}) {
  return page.evaluate(
    ([selector, within, text]) => {
      const out = [];
      // An element not shown (display: none) takes no room.
      const els = [...document.querySelectorAll(selector)].filter((el) => el.getClientRects().length > 0);
      const boxes = els.map((el) => el.getBoundingClientRect());
      els.forEach((el, i) => {
        const name = `${selector}#${i} "${el.textContent.trim().slice(0, 40)}"`;
        if (text && el.scrollWidth > el.clientWidth + 1) out.push(`${name} is wider than its box (${el.scrollWidth} > ${el.clientWidth})`);
        const outer = within ? el.parentElement.closest(within) : null;
        if (outer) {
          const o = outer.getBoundingClientRect();
          const b = boxes[i];
          if (b.left < o.left - 1 || b.right > o.right + 1) out.push(`${name} leaves its ${within} (${b.left}–${b.right} outside ${o.left}–${o.right})`);
        }
        for (let j = 0; j < i; j++) {
          const a = boxes[j];
          const b = boxes[i];
          const overlap = Math.min(a.right, b.right) - Math.max(a.left, b.left) > 1 && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 1;
          if (overlap) out.push(`${name} overlaps #${j}`);
        }
      });
      if (els.length === 0) out.push(`nothing matches ${selector}`);
      return out;
    },
    [selector, within, text],
  );
}

test("1024 px: the Ringkasan's period cash flow shows its three amounts whole, none over another", async () => {
  const page = owner.page;
  await goTo(page, "/buku-kas/ringkasan");
  await page.waitForSelector("[data-testid='arus-kas-amounts'] [data-testid='ringkasan-bersih']");
  assert.deepEqual(await misfits(page, "[data-testid='arus-kas-amounts'] > div > div:last-child", "[data-slot='card']"), []);
  // The document counts' labels stay inside their tiles.
  assert.deepEqual(await misfits(page, "[data-testid='dokumen-kategori'] > div > div", "[data-testid='dokumen-kategori'] > div"), []);
  await shot(page, "layout-1024-ringkasan", { fullPage: true });
});

test("1024 px: the PPN report's card amounts stay inside their cards", async () => {
  const page = owner.page;
  await goTo(page, "/laporan/pajak/ba");
  await page.waitForSelector("[data-testid='summary-amount']");
  assert.deepEqual(await misfits(page, "[data-testid='summary-amount']", "[data-slot='card']"), []);
  await shot(page, "layout-1024-laporan-ppn", { fullPage: true });
});

test("1024 px: the header shows the user's name whole, its parts side by side in the window", async () => {
  const page = owner.page;
  await goTo(page, "/");
  await page.waitForSelector("[data-testid='user-menu']");
  await shot(page, "layout-1024-header");
  assert.deepEqual(await misfits(page, "[data-testid='user-menu'] span span", "header"), []);
  assert.deepEqual(await misfits(page, "header > h1, header > div > *", "header", { text: false }), []);
  const width = await page.evaluate(() => document.querySelector("header").scrollWidth - document.querySelector("header").clientWidth);
  assert.ok(width <= 0, `the header is ${width} px wider than the window`);
});

test("1024 px: the PT table shows every column, Status included, without scrolling sideways", async () => {
  const page = owner.page;
  await goTo(page, "/master/perusahaan");
  await page.waitForSelector("[data-testid='list-table'] tbody tr td >> nth=6");
  await shot(page, "layout-1024-perusahaan", { fullPage: true });
  const table = await page.evaluate(() => {
    const box = document.querySelector("[data-testid='list-table'] [data-slot='table-container']");
    const status = [...box.querySelectorAll("th")].find((th) => th.textContent.trim() === "Status");
    return { scroll: box.scrollWidth, width: box.clientWidth, statusRight: status.getBoundingClientRect().right, boxRight: box.getBoundingClientRect().right };
  });
  assert.ok(table.scroll <= table.width + 1, `the table is ${table.scroll - table.width} px wider than its box`);
  assert.ok(table.statusRight <= table.boxRight + 1, "the Status column is cut");
});
