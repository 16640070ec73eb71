import {
  ArrowLeftRightIcon,
  ArrowUpRightIcon,
  BanknoteIcon,
  BookOpenIcon,
  BuildingIcon,
  Building2Icon,
  ChartColumnIcon,
  CircleUserIcon,
  CoinsIcon,
  CreditCardIcon,
  DatabaseIcon,
  FactoryIcon,
  FileChartColumnIcon,
  FileCheckIcon,
  FilePlusIcon,
  FilesIcon,
  FileTextIcon,
  FolderArchiveIcon,
  GitCompareIcon,
  HandCoinsIcon,
  HandshakeIcon,
  HeartPulseIcon,
  HistoryIcon,
  HouseIcon,
  KeyRoundIcon,
  LandmarkIcon,
  LayoutDashboardIcon,
  type LucideIcon,
  NotebookIcon,
  NotebookPenIcon,
  PercentIcon,
  ReceiptIcon,
  RefreshCcwIcon,
  RefreshCwIcon,
  ScaleIcon,
  ScrollTextIcon,
  SettingsIcon,
  SlidersHorizontalIcon,
  SproutIcon,
  TagIcon,
  TrendingUpIcon,
  TriangleAlertIcon,
  UsersIcon,
  WalletIcon,
  WorkflowIcon,
} from "lucide-react";
import { RIGHTS } from "@/lib/rights";
import { filterMenuByPermissions } from "@/lib/route-permissions";
import { isOfToday, type AppNotification } from "@/stores/notification-store";

export interface MenuEntry {
  title: string;
  icon: LucideIcon;
  path: string;
  children?: MenuEntry[];
  hasNotification?: boolean;
}

export interface KasMenuItem {
  permission: string;
  title: string;
  path: string;
  icon: LucideIcon;
}

const e = (title: string, path: string, icon: LucideIcon): MenuEntry => ({ title, path, icon });

export const mainMenu: readonly MenuEntry[] = [
  e("Dashboard", "/", HouseIcon),
  e("Sync Status & Konflik", "/pengaturan/sync", RefreshCwIcon),
  e("Kesehatan Data", "/data-health", HeartPulseIcon),
  {
    ...e("Master Data", "/master", DatabaseIcon),
    children: [
      e("Mill / PKS", "/master/mill", FactoryIcon),
      e("PT", "/master/perusahaan", Building2Icon),
      e("Relasi", "/master/supplier", HandshakeIcon),
      e("Harga TBS", "/master/harga-tbs", TagIcon),
      e("Harga Brondolan", "/master/harga-brondolan", SproutIcon),
      e("Harga Berat Mentah", "/master/harga-berat-mentah", ScaleIcon),
      e("PPN/PPH Mill", "/master/mill-pajak-rate", PercentIcon),
      e("Bank Account", "/master/bank-account", LandmarkIcon),
    ],
  },
  {
    ...e("Transaksi Reflas", "/transaksi", FileTextIcon),
    children: [
      e("Input Reflas", "/reflas/bulk-create", FilesIcon),
      e("Buat Nota", "/nota/buat", NotebookPenIcon),
      e("Daftar Reflas", "/reflas", ScrollTextIcon),
      e("Approval Nota", "/nota/approval", FileCheckIcon),
      e("Daftar Nota", "/nota", ReceiptIcon),
    ],
  },
  {
    ...e("Berita Acara", "/berita-acara", FileCheckIcon),
    children: [
      e("Input BA", "/berita-acara/input", FilePlusIcon),
      e("Rekonsiliasi", "/berita-acara/rekonsiliasi", GitCompareIcon),
      e("Salah Bayar", "/berita-acara/salah-bayar", TriangleAlertIcon),
    ],
  },
  {
    ...e("Buku Kas", "/buku-kas", WalletIcon),
    children: [
      e("Ringkasan", "/buku-kas/ringkasan", LayoutDashboardIcon),
      e("Pembayaran Mill", "/pembayaran/mill", CreditCardIcon),
      e("Laba per Mill", "/laporan/laba", TrendingUpIcon),
      e("Aset Non-Kas", "/buku-kas/aset-non-kas", CoinsIcon),
      e("Utang Piutang", "/buku-kas/utang-piutang", HandCoinsIcon),
      e("Dokumen Penting", "/buku-kas/dokumen", FolderArchiveIcon),
      e("Kategori", "/buku-kas/kategori", BookOpenIcon),
    ],
  },
  {
    ...e("Laporan", "/laporan", ChartColumnIcon),
    children: [
      e("Lap. Pembelian TBS", "/laporan/pembelian-tbs", FileChartColumnIcon),
      e("Laporan PPN", "/laporan/pajak/ba", FileChartColumnIcon),
      e("Faktur Pajak", "/laporan/pajak/faktur", ReceiptIcon),
      e("Pajak Operasional", "/laporan/pajak/operasional", ReceiptIcon),
      e("Unduh Data", "/laporan/unduh-data", FolderArchiveIcon),
    ],
  },
  {
    ...e("Pengaturan", "/pengaturan", SettingsIcon),
    children: [
      e("Profile", "/pengaturan/profile", CircleUserIcon),
      e("User", "/pengaturan/users", UsersIcon),
      e("Role & Permissions", "/pengaturan/role-permissions", KeyRoundIcon),
      e("Pengaturan Approval", "/pengaturan/approval", WorkflowIcon),
      e("Profil Perusahaan", "/pengaturan/profil", BuildingIcon),
      e("Sync Status & Konflik (Push ke API)", "/pengaturan/sync", RefreshCcwIcon),
    ],
  },
];

export const kasMenuItems: readonly KasMenuItem[] = [
  { permission: RIGHTS.kas.ambilModal, title: "Ambil Modal", path: "/kas/ambil-modal", icon: BanknoteIcon },
  {
    permission: RIGHTS.kas.transferAntarKasInternal,
    title: "Transfer Antar Kas Internal",
    path: "/kas/transfer",
    icon: ArrowLeftRightIcon,
  },
  {
    permission: RIGHTS.kas.transferKeluarNonTbs,
    title: "Transfer Keluar Non TBS",
    path: "/kas/transfer-internal",
    icon: ArrowUpRightIcon,
  },
  { permission: RIGHTS.kas.operasional, title: "Operasional", path: "/kas/pengeluaran", icon: ReceiptIcon },
  {
    permission: RIGHTS.kas.laporanHarianPembukuan,
    title: "Laporan Harian Pembukuan",
    path: "/kas/laporan-harian-pembukuan",
    icon: NotebookIcon,
  },
  { permission: RIGHTS.kas.historyAlokasiModal, title: "History Alokasi Modal", path: "/kas/history", icon: HistoryIcon },
  { permission: RIGHTS.kas.settingsModal, title: "Settings Modal", path: "/kas/settings-modal", icon: SlidersHorizontalIcon },
];

/**
 * The cash group for a user holding `held`. A user who manages rights also has the server's
 * active list consulted (once it has loaded and is not empty): a key switched off there hides
 * its entry even though the user still holds it.
 */
export function kasMenu(held: readonly string[], activeSlugs: readonly string[] | null): MenuEntry | null {
  const check = held.includes(RIGHTS.user.manage) && held.length > 0 && activeSlugs !== null && activeSlugs.length > 0;
  const shown = kasMenuItems.filter((k) => held.includes(k.permission) && (!check || activeSlugs.includes(k.permission)));
  if (shown.length === 0) return null;
  return { title: "Kas & Modal", path: "/kas", icon: BookOpenIcon, children: shown.map((k) => e(k.title, k.path, k.icon)) };
}

/** An unread "a nota needs approval" notification of today. */
export function hasApprovalNotification(list: readonly AppNotification[], now = new Date()): boolean {
  return list.some((n) => n.type === "nota:approval_needed" && !n.isRead && isOfToday(n.createdAt, now));
}

function withoutUnbuilt(menu: readonly MenuEntry[], isBuilt: (path: string) => boolean): MenuEntry[] {
  const out: MenuEntry[] = [];
  for (const m of menu) {
    if (!m.children) {
      if (isBuilt(m.path)) out.push(m);
      continue;
    }
    const children = withoutUnbuilt(m.children, isBuilt);
    if (children.length > 0) out.push({ ...m, children });
  }
  return out;
}

export interface MenuInputs {
  keys: readonly string[];
  kasGroup: MenuEntry | null;
  approvalPending: boolean;
  /** Screens not built yet are left out; every later screen brings its own route. */
  isBuilt: (path: string) => boolean;
}

/** The sidebar's entries for one user, in order. */
export function assembleMenu({ keys, kasGroup, approvalPending, isBuilt }: MenuInputs): MenuEntry[] {
  const menu: MenuEntry[] = [];
  for (const m of mainMenu) {
    if (m.path === "/transaksi" && m.children) {
      menu.push({
        ...m,
        children: m.children.map((c) => (c.path === "/nota/approval" ? { ...c, hasNotification: approvalPending } : c)),
      });
      if (kasGroup) menu.push(kasGroup);
    } else {
      menu.push(m);
    }
  }
  return withoutUnbuilt(filterMenuByPermissions(menu, keys), isBuilt);
}

/** The menu's name of the screen at a table path ("/pengaturan/approval" → "Pengaturan Approval"). */
export function screenTitle(path: string): string {
  const find = (menu: readonly MenuEntry[]): string | undefined => {
    for (const m of menu) {
      if (m.path === path) return m.title;
      const inner = m.children && find(m.children);
      if (inner) return inner;
    }
    return undefined;
  };
  return find(mainMenu) ?? kasMenuItems.find((k) => k.path === path)?.title ?? path;
}
