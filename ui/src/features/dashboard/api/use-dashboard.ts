import { useQueries, useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { beritaAcaraService } from "@/entities/berita-acara/api";
import { activityRange, countAndSum, type ActivityPeriod } from "../lib/dashboard";
import { dashboardService } from "./dashboard-service";
import { listOpenSalahBayar, listPiutangAktif } from "./insight-reads";

// Every key begins with "dashboard": marking ["dashboard"] stale refreshes them all.
const MINUTE = 60_000;

export function useDashboard() {
  return useQuery({
    queryKey: ["dashboard"],
    queryFn: async () => {
      const d = await dashboardService.getDashboard();
      // With the paint's mark (the page), the cards' time after the answer can be measured.
      performance.mark("dashboard-answer");
      return d;
    },
    staleTime: MINUTE,
    refetchOnMount: true,
    refetchOnWindowFocus: false,
    refetchInterval: false,
  });
}

// An insight whose read failed or was refused is no count of 0: its card shows "—" with the
// reason. The card tells a missing right itself, so the global notice stays away.
const INSIGHT = { staleTime: MINUTE, meta: { permissionHandled: true } } as const;

export function useDashboardInsights() {
  const [salahBayar, ba, piutang] = useQueries({
    queries: [
      { queryKey: ["dashboard", "insight", "salah-bayar-open"], queryFn: listOpenSalahBayar, ...INSIGHT },
      {
        queryKey: ["dashboard", "insight", "ba-ada-selisih"],
        queryFn: async () => (await beritaAcaraService.getBeritaAcaras({ statusRekonsiliasi: "ada_selisih", limit: 200 })).data,
        ...INSIGHT,
      },
      { queryKey: ["dashboard", "insight", "piutang-aktif"], queryFn: listPiutangAktif, ...INSIGHT },
    ],
  });
  const failure = (q: { data?: unknown; error: unknown }) => (q.data === undefined ? (q.error ?? undefined) : undefined);
  return {
    salahBayar: { ...countAndSum(salahBayar.data, "nominal"), error: failure(salahBayar) },
    baPerluTindakan: { count: ba.data?.length ?? 0, error: failure(ba) },
    piutang: { ...countAndSum(piutang.data, "nominalSisa"), error: failure(piutang) },
    isLoading: salahBayar.isLoading || ba.isLoading || piutang.isLoading,
  };
}

export function useUserActivity(enabled: boolean) {
  const [period, setPeriod] = useState<ActivityPeriod>("month");
  const { from, to } = activityRange(period, new Date());
  const query = useQuery({
    queryKey: ["dashboard", "user-activity", from, to],
    queryFn: () => dashboardService.getUserActivity(from, to),
    enabled,
    // The card tells a failed or refused read itself.
    meta: { permissionHandled: true },
    staleTime: MINUTE,
    refetchOnWindowFocus: false,
  });
  return { period, setPeriod, from, to, query };
}
