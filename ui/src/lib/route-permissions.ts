// Which menu entries a user sees: route path → the key, or any of the keys, that shows it.
// Menu visibility only: a page that must refuse a user guards itself, and an address typed in or
// followed from a notification is not checked against this table.

export type RoutePermission = { alwaysVisible: true } | { permission: string | readonly string[] };

const ALWAYS = { alwaysVisible: true } as const;

export const routePermissions: Readonly<Record<string, RoutePermission>> = {
  "/": ALWAYS,
  "/pengaturan/sync": ALWAYS,
  "/data-health": { permission: "ba:reconcile" },

  "/master": ALWAYS,
  "/master/mill": { permission: "mill:read" },
  "/master/perusahaan": { permission: "perusahaan:read" },
  "/master/supplier": { permission: "supplier:read" },
  "/master/harga-tbs": { permission: "harga-tbs:read" },
  "/master/harga-brondolan": { permission: "harga-brondolan:read" },
  "/master/harga-berat-mentah": { permission: "harga-berat-mentah:read" },
  "/master/mill-pajak-rate": { permission: "harga-tbs:read" },
  "/master/bank-account": { permission: "bank-account:read" },

  "/transaksi": ALWAYS,
  "/reflas/bulk-create": { permission: "reflas:create" },
  "/nota/buat": { permission: "nota:create" },
  "/reflas": { permission: "reflas:read" },
  "/nota/approval": { permission: "nota:approve" },
  "/nota": { permission: "nota:read" },

  "/kas": ALWAYS,
  "/kas/ambil-modal": { permission: "kas:ambil-modal" },
  "/kas/transfer": { permission: "kas:transfer-antar-kas-internal" },
  "/kas/transfer-internal": { permission: "kas:transfer-keluar-non-tbs" },
  "/kas/pengeluaran": { permission: "kas:operasional" },
  "/kas/laporan-harian-pembukuan": { permission: "kas:laporan-harian-pembukuan" },
  "/kas/history": { permission: "kas:history-alokasi-modal" },
  "/kas/settings-modal": { permission: "kas:settings-modal" },
  "/kas/kategori-alokasi-modal": { permission: "kas:kategori-alokasi-modal" },

  "/berita-acara": ALWAYS,
  "/berita-acara/input": { permission: "ba:create" },
  "/berita-acara/rekonsiliasi": { permission: "ba:reconcile" },
  "/berita-acara/salah-bayar": { permission: "ba:salah-bayar" },
  "/berita-acara/pembayaran": { permission: "ba:read" },

  "/buku-kas": ALWAYS,
  "/buku-kas/ringkasan": { permission: "buku-kas:modal-read" },
  "/pembayaran/mill": { permission: ["report:tagihan-mill", "report:checklist-pembayaran", "ba:read"] },
  "/laporan/laba": { permission: "report:profit" },
  "/buku-kas/aset-non-kas": { permission: "buku-kas:modal-read" },
  "/buku-kas/utang-piutang": { permission: "buku-kas:utang-piutang-read" },
  "/buku-kas/dokumen": { permission: "buku-kas:dokumen-read" },
  "/buku-kas/kategori": { permission: ["kas:kategori-alokasi-modal", "pembukuan:kategori-transaksi"] },
  "/pembukuan/kategori": { permission: "pembukuan:kategori-transaksi" },

  "/laporan": ALWAYS,
  "/laporan/pembelian-tbs": { permission: ["report:reflas-nota", "report:produksi"] },
  "/laporan/pajak/ba": { permission: "report:pajak-ba" },
  "/laporan/pajak/faktur": { permission: "report:faktur-pajak" },
  "/laporan/pajak/operasional": { permission: "report:pajak-operasional" },
  "/laporan/unduh-data": { permission: "report:reflas-nota" },
  "/laporan/reflas-nota": { permission: "report:reflas-nota" },
  "/laporan/tagihan-mill": { permission: "report:tagihan-mill" },
  "/laporan/checklist-pembayaran": { permission: "report:checklist-pembayaran" },
  "/laporan/produksi": { permission: "report:produksi" },
  "/laporan/pajak": { permission: ["report:pajak-ba", "report:faktur-pajak", "report:pajak-operasional"] },

  "/pengaturan": ALWAYS,
  "/pengaturan/profile": ALWAYS,
  "/pengaturan/users": { permission: "user:manage" },
  "/pengaturan/role-permissions": { permission: "user:manage" },
  "/pengaturan/approval": { permission: "user:manage" },
  "/pengaturan/profil": { permission: "user:manage" },
};

/** True when a user holding `keys` sees the menu entry of `path` (exact, case-sensitive keys). */
export function isRouteVisible(path: string, keys: readonly string[]): boolean {
  const row = Object.prototype.hasOwnProperty.call(routePermissions, path) ? routePermissions[path] : undefined;
  if (!row || "alwaysVisible" in row) return true;
  const needed = typeof row.permission === "string" ? [row.permission] : row.permission;
  if (needed.length === 0) return true;
  return needed.some((k) => keys.includes(k));
}

export interface MenuNode {
  path: string;
  children?: MenuNode[];
}

/** The menu without the entries `keys` do not reach; a group left empty goes too. */
export function filterMenuByPermissions<T extends MenuNode>(menu: readonly T[], keys: readonly string[]): T[] {
  const out: T[] = [];
  for (const entry of menu) {
    if (!isRouteVisible(entry.path, keys)) continue;
    if (entry.children) {
      const children = filterMenuByPermissions(entry.children, keys);
      if (children.length === 0) continue;
      out.push({ ...entry, children });
    } else {
      out.push(entry);
    }
  }
  return out;
}
