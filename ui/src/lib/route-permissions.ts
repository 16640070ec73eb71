// Which screens a user may use: route path → the key, or any of the keys, that opens it. The menu
// shows only these entries, and every navigation (an address typed in, a notification followed)
// is checked against the same table: a path takes the row of its longest listed prefix.

import { RIGHTS } from "@/lib/rights";

export type RoutePermission = { alwaysVisible: true } | { permission: string | readonly string[] };

const ALWAYS = { alwaysVisible: true } as const;

export const routePermissions: Readonly<Record<string, RoutePermission>> = {
  "/": ALWAYS,
  "/pengaturan/sync": ALWAYS,
  "/data-health": { permission: RIGHTS.ba.reconcile },

  "/master": ALWAYS,
  "/master/mill": { permission: RIGHTS.mill.read },
  "/master/perusahaan": { permission: RIGHTS.perusahaan.read },
  "/master/supplier": { permission: RIGHTS.supplier.read },
  "/master/harga-tbs": { permission: RIGHTS.hargaTbs.read },
  "/master/harga-brondolan": { permission: RIGHTS.hargaBrondolan.read },
  "/master/harga-berat-mentah": { permission: RIGHTS.hargaBeratMentah.read },
  "/master/mill-pajak-rate": { permission: RIGHTS.hargaTbs.read },
  "/master/bank-account": { permission: RIGHTS.bankAccount.read },

  "/transaksi": ALWAYS,
  "/reflas/bulk-create": { permission: RIGHTS.reflas.create },
  "/nota/buat": { permission: RIGHTS.nota.create },
  "/reflas": { permission: RIGHTS.reflas.read },
  "/nota/approval": { permission: RIGHTS.nota.approve },
  "/nota": { permission: RIGHTS.nota.read },

  "/kas": ALWAYS,
  "/kas/ambil-modal": { permission: RIGHTS.kas.ambilModal },
  "/kas/transfer": { permission: RIGHTS.kas.transferAntarKasInternal },
  "/kas/transfer-internal": { permission: RIGHTS.kas.transferKeluarNonTbs },
  "/kas/pengeluaran": { permission: RIGHTS.kas.operasional },
  "/kas/laporan-harian-pembukuan": { permission: RIGHTS.kas.laporanHarianPembukuan },
  "/kas/history": { permission: RIGHTS.kas.historyAlokasiModal },
  "/kas/settings-modal": { permission: RIGHTS.kas.settingsModal },
  "/kas/kategori-alokasi-modal": { permission: RIGHTS.kas.kategoriAlokasiModal },

  "/berita-acara": ALWAYS,
  "/berita-acara/input": { permission: RIGHTS.ba.create },
  "/berita-acara/rekonsiliasi": { permission: RIGHTS.ba.reconcile },
  "/berita-acara/salah-bayar": { permission: RIGHTS.ba.salahBayar },
  "/berita-acara/pembayaran": { permission: RIGHTS.ba.read },

  "/buku-kas": ALWAYS,
  "/buku-kas/ringkasan": { permission: RIGHTS.bukuKas.modalRead },
  "/pembayaran/mill": { permission: [RIGHTS.report.tagihanMill, RIGHTS.report.checklistPembayaran, RIGHTS.ba.read] },
  "/laporan/laba": { permission: RIGHTS.report.profit },
  "/buku-kas/aset-non-kas": { permission: RIGHTS.bukuKas.modalRead },
  "/buku-kas/utang-piutang": { permission: RIGHTS.bukuKas.utangPiutangRead },
  "/buku-kas/dokumen": { permission: RIGHTS.bukuKas.dokumenRead },
  "/buku-kas/kategori": { permission: [RIGHTS.kas.kategoriAlokasiModal, RIGHTS.pembukuan.kategoriTransaksi] },
  "/pembukuan/kategori": { permission: RIGHTS.pembukuan.kategoriTransaksi },

  "/laporan": ALWAYS,
  "/laporan/pembelian-tbs": { permission: [RIGHTS.report.reflasNota, RIGHTS.report.produksi] },
  "/laporan/pajak/ba": { permission: RIGHTS.report.pajakBa },
  "/laporan/pajak/faktur": { permission: RIGHTS.report.fakturPajak },
  "/laporan/pajak/operasional": { permission: RIGHTS.report.pajakOperasional },
  "/laporan/unduh-data": { permission: RIGHTS.report.reflasNota },
  "/laporan/reflas-nota": { permission: RIGHTS.report.reflasNota },
  "/laporan/tagihan-mill": { permission: RIGHTS.report.tagihanMill },
  "/laporan/checklist-pembayaran": { permission: RIGHTS.report.checklistPembayaran },
  "/laporan/produksi": { permission: RIGHTS.report.produksi },
  "/laporan/pajak": { permission: [RIGHTS.report.pajakBa, RIGHTS.report.fakturPajak, RIGHTS.report.pajakOperasional] },

  "/pengaturan": ALWAYS,
  "/pengaturan/profile": ALWAYS,
  "/pengaturan/users": { permission: RIGHTS.user.manage },
  "/pengaturan/role-permissions": { permission: RIGHTS.user.manage },
  "/pengaturan/approval": { permission: RIGHTS.user.manage },
  "/pengaturan/profil": { permission: RIGHTS.user.manage },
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

/** The table's path that governs `path`: itself, else its nearest listed parent ("/nota/x" → "/nota"). */
export function governingRoute(path: string): string {
  let p = path.length > 1 ? path.replace(/\/+$/, "") : path;
  while (p !== "") {
    if (Object.prototype.hasOwnProperty.call(routePermissions, p)) return p;
    p = p.slice(0, p.lastIndexOf("/"));
  }
  return "/";
}

// A screen that, opened on one record (`notaId`), is that record's reading: the review window
// of one nota shows its maker the notes, though the approval list is the approvers'.
const ONE_RECORD_SCREENS: Readonly<Record<string, string>> = { "/nota/approval": "/nota" };

/** True when a user holding `keys` may open the screen at `path` (with the address's `search`). */
export function isPathAllowed(path: string, keys: readonly string[], search = ""): boolean {
  const route = governingRoute(path);
  const one = ONE_RECORD_SCREENS[route];
  const forOne = one !== undefined && new URLSearchParams(search).get("notaId");
  return isRouteVisible(forOne ? one : route, keys);
}
