import { describe, expect, it } from "vitest";
import { isPathAllowed, isRouteVisible, routePermissions } from "@/lib/route-permissions";
import { assembleMenu, kasMenu, mainMenu, type MenuEntry } from "./menu";

const everything = () => true;

function titles(menu: MenuEntry[]): string[] {
  return menu.flatMap((m) => (m.children ? [`${m.title}:`, ...m.children.map((c) => `  ${c.title}`)] : [m.title]));
}

function menuFor(keys: string[], kas: string[] | null = null) {
  return titles(assembleMenu({ keys, kasGroup: kasMenu(keys, kas), approvalPending: false, isBuilt: everything }));
}

describe("route permissions", () => {
  it.each([
    ["/master/bank-account", ["nota:read"], false],
    ["/master/bank-account/", ["bank-account:read"], true],
    ["/pengaturan/role-permissions", ["nota:read"], false],
    ["/pengaturan/users", ["user:manage"], true],
    ["/nota/buat", ["nota:read"], false],
    ["/nota/detail/n1", ["nota:read"], true],
    ["/nota/detail/n1", [], false],
    ["/pengaturan/email", [], true],
    ["/pengaturan/profile", [], true],
    ["/laporan/pajak/ba", ["report:pajak-ba"], true],
    ["/tidak-ada", [], true],
  ])("the screen %s with %j opens: %s", (path, keys, open) => {
    expect(isPathAllowed(path, keys)).toBe(open);
  });

  it.each([
    ["?notaId=n1&standalone=1", ["nota:read"], true],
    ["?notaId=n1", [], false],
    ["", ["nota:read"], false],
    ["", ["nota:approve"], true],
  ])("the approval screen with %s and %j opens: %s", (search, keys, open) => {
    expect(isPathAllowed("/nota/approval", keys, search)).toBe(open);
  });

  it("the table holds one row for each of the 58 paths", () => {
    expect(Object.keys(routePermissions)).toHaveLength(58);
    const paths = new Set<string>();
    const walk = (m: readonly MenuEntry[]) => m.forEach((e) => (paths.add(e.path), e.children && walk(e.children)));
    walk(mainMenu);
    for (const p of paths) expect(routePermissions[p], p).toBeDefined();
  });

  it.each([
    ["/", [], true],
    ["/data-health", [], false],
    ["/data-health", ["ba:reconcile"], true],
    ["/pembayaran/mill", ["ba:read"], true],
    ["/laporan/laba", ["report:profit"], true],
    ["/laporan/laba", ["Report:Profit"], false],
    ["/tidak-ada-di-tabel", [], true],
    ["constructor", [], true],
  ])("%s with %j is visible: %s", (path, keys, visible) => {
    expect(isRouteVisible(path, keys)).toBe(visible);
  });
});

describe("the sidebar menu by permission set", () => {
  it.each<[string, string[], string[]]>([
    ["no keys", [], ["Dashboard", "Sync Status & Konflik", "Pengaturan:", "  Profile", "  Sync Status & Konflik (Push ke API)"]],
    [
      "only report:produksi",
      ["report:produksi"],
      ["Dashboard", "Sync Status & Konflik", "Laporan:", "  Lap. Pembelian TBS", "Pengaturan:", "  Profile", "  Sync Status & Konflik (Push ke API)"],
    ],
    [
      "only ba:read",
      ["ba:read"],
      ["Dashboard", "Sync Status & Konflik", "Buku Kas:", "  Pembayaran Mill", "Pengaturan:", "  Profile", "  Sync Status & Konflik (Push ke API)"],
    ],
  ])("%s", (_, keys, expected) => {
    expect(menuFor(keys)).toEqual(expected);
  });

  const staff = ["nota:create", "nota:read", "reflas:create", "reflas:read", "kas:read"];
  const owner = Object.values(routePermissions).flatMap((r) => ("permission" in r ? [r.permission].flat() : []));

  it("the demo staff user sees the nota and reflas entries only", () => {
    expect(menuFor(staff)).toEqual([
      "Dashboard",
      "Sync Status & Konflik",
      "Transaksi Reflas:",
      "  Input Reflas",
      "  Buat Nota",
      "  Daftar Reflas",
      "  Daftar Nota",
      "Pengaturan:",
      "  Profile",
      "  Sync Status & Konflik (Push ke API)",
    ]);
  });

  it("the demo owner sees every entry, the cash group right after the reflas group", () => {
    const menu = menuFor(owner);
    expect(menu).toContain("  Laba per Mill");
    expect(menu).toContain("  Role & Permissions");
    expect(menu.indexOf("Kas & Modal:")).toBe(menu.indexOf("Berita Acara:") - 8);
    expect(menu.length).toBeGreaterThan(menuFor(staff).length);
  });

  it("a key switched off on the server hides its cash entry for a user who manages rights", () => {
    const keys = ["user:manage", "kas:settings-modal"];
    expect(kasMenu(keys, ["kas:ambil-modal"])).toBeNull();
    expect(kasMenu(keys, null)?.children?.map((c) => c.title)).toEqual(["Settings Modal"]);
    expect(kasMenu(keys, [])?.children?.map((c) => c.title)).toEqual(["Settings Modal"]);
    expect(kasMenu(["kas:settings-modal"], ["kas:ambil-modal"])?.children).toHaveLength(1);
  });

  it("screens not built yet are left out, and so are groups left empty", () => {
    const built = new Set(["/", "/nota"]);
    const menu = assembleMenu({ keys: staff, kasGroup: null, approvalPending: false, isBuilt: (p) => built.has(p) });
    expect(titles(menu)).toEqual(["Dashboard", "Transaksi Reflas:", "  Daftar Nota"]);
  });

  it("a waiting nota puts the dot on Approval Nota", () => {
    const menu = assembleMenu({ keys: ["nota:approve"], kasGroup: null, approvalPending: true, isBuilt: everything });
    const approval = menu.find((m) => m.path === "/transaksi")?.children?.find((c) => c.path === "/nota/approval");
    expect(approval?.hasNotification).toBe(true);
  });
});
