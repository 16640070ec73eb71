import { invoke } from "@/shell";
import { apiUrl, getErrorMessage } from "@/lib/errors";
import { restGet, toQueryString } from "@/lib/rest";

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
  ringkasanKas?: { kategori?: KasRow[]; total?: unknown };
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

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

export const dashboardService = {
  async getDashboard(): Promise<Dashboard> {
    const answer = await invoke("get_dashboard", {});
    return isObject(answer) ? (answer as Dashboard) : {};
  },

  async getUserActivity(from: string, to: string): Promise<UserActivity[]> {
    const reply = await restGet(apiUrl(`/reports/user-activity${toQueryString({ from, to })}`));
    let body: unknown;
    try {
      body = await reply.json();
    } catch {
      body = {};
    }
    if (!reply.ok) throw new Error(getErrorMessage(body));
    const rows = isObject(body) && "data" in body ? body.data : body;
    // Only rows that are records can be shown; anything else reads as no activity.
    return Array.isArray(rows) ? (rows.filter(isObject) as unknown as UserActivity[]) : [];
  },
};
