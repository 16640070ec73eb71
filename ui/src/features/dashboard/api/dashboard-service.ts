import { invoke } from "@/shell";
import { CallError, isErrorKind } from "@/shell/errors";
import { apiUrl } from "@/lib/errors";
import { readRestReply, restGet, toQueryString } from "@/lib/rest";

// The dashboard's figures come from the local store (the cash accounts are the server's); the
// team's activity only from the server, with the session's token.

export interface DashboardStats {
  reflasHariIni?: { jumlah?: unknown; totalNilai?: unknown };
  notaPending?: { jumlahApproval?: unknown; jumlahBayar?: unknown };
  saldoKasCVVarlo?: unknown;
  kreditAktif?: { total?: unknown; jumlahSupplier?: unknown };
}

export interface KasRow {
  kasId?: unknown;
  kasNama?: unknown;
  saldoAkhir?: unknown;
}

export interface DashboardAlert {
  id: string;
  type: string;
  message: string;
  actionUrl?: string | null;
}

export interface DashboardDay {
  tanggal: string;
  reflas: number;
  nota: number;
  pembayaran: number;
}

export interface Dashboard {
  stats?: DashboardStats;
  // `error` and `kind` when the cash accounts could not be read.
  ringkasanKas?: { kategori?: KasRow[]; total?: unknown; error?: unknown; kind?: unknown };
  transaksiMingguan?: DashboardDay[];
  alerts?: DashboardAlert[];
}

export interface UserActivity {
  userId: string;
  nama: string;
  role: string;
  reflasDibuat: number;
  notaDibuat: number;
  notaDiACC: number;
  baDiinput: number;
  totalAktivitas: number;
}

/** The failure of the cash accounts' read the dashboard tells, if it tells one. */
export function kasReadFailure(d: Dashboard): CallError | undefined {
  const k = d.ringkasanKas;
  if (!k || typeof k.error !== "string") return undefined;
  return new CallError(k.error, isErrorKind(k.kind) ? k.kind : "internal");
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

export const dashboardService = {
  async getDashboard(): Promise<Dashboard> {
    const answer = await invoke("get_dashboard", {});
    return isObject(answer) ? (answer as Dashboard) : {};
  },

  async getUserActivity(from: string, to: string): Promise<UserActivity[]> {
    // A failed or refused read is raised with its kind: the card says why, never "no activity".
    const rows = await readRestReply(await restGet(apiUrl(`/reports/user-activity${toQueryString({ from, to })}`)));
    // Only rows that are records can be shown.
    return Array.isArray(rows) ? (rows.filter(isObject) as unknown as UserActivity[]) : [];
  },
};
