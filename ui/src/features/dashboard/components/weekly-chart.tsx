import { Area, AreaChart, CartesianGrid, Legend, ResponsiveContainer, Tooltip, XAxis, YAxis } from "recharts";
import { formatDate } from "@/lib/format";
import type { DashboardDay } from "../api/dashboard-service";

const SERIES = [
  { key: "reflas", name: "Reflas", color: "#8b5cf6" },
  { key: "nota", name: "Nota", color: "#10b981" },
  { key: "pembayaran", name: "Pembayaran", color: "#f59e0b" },
] as const;

/** The days the dashboard lists (no empty days are added), three filled curves. */
export function WeeklyChart({ days }: { days: DashboardDay[] }) {
  return (
    <div style={{ width: "100%", height: 280 }} data-testid="weekly-chart">
      <ResponsiveContainer width="100%" height={280}>
        <AreaChart data={days} margin={{ top: 8, right: 8, left: -12, bottom: 0 }}>
          <defs>
            {SERIES.map((s) => (
              <linearGradient key={s.key} id={`fill-${s.key}`} x1="0" y1="0" x2="0" y2="1">
                <stop offset="0%" stopColor={s.color} stopOpacity={0.35} />
                <stop offset="100%" stopColor={s.color} stopOpacity={0} />
              </linearGradient>
            ))}
          </defs>
          <CartesianGrid strokeDasharray="3 3" vertical={false} />
          <XAxis dataKey="tanggal" tickFormatter={(v: string) => formatDate(v, "dd/MM")} fontSize={11} tickLine={false} axisLine={false} />
          <YAxis width={36} fontSize={11} tickLine={false} axisLine={false} />
          <Tooltip labelFormatter={(v) => formatDate(String(v), "dd MMM yyyy")} />
          <Legend iconType="circle" itemSorter={null} wrapperStyle={{ fontSize: 12, paddingTop: 8 }} />
          {SERIES.map((s) => (
            <Area
              key={s.key}
              type="monotone"
              dataKey={s.key}
              name={s.name}
              stroke={s.color}
              strokeWidth={2}
              fill={`url(#fill-${s.key})`}
            />
          ))}
        </AreaChart>
      </ResponsiveContainer>
    </div>
  );
}
