import { AlertTriangleIcon } from "lucide-react";
import { useMillsMissingMaster, type MasterType } from "@/entities/data-health/api";

/** Mills with deliveries but no price of this type, so their deliveries cannot be valued. */
export function MillsMissingMasterBanner({ type, label }: { type: MasterType; label: string }) {
  const { data } = useMillsMissingMaster(type);
  if (!data || data.length === 0) return null;
  return (
    <div role="status" className="rounded-lg border border-amber-300 bg-amber-50 px-4 py-3 text-sm text-amber-900">
      <div className="flex items-center gap-2 font-semibold">
        <AlertTriangleIcon className="size-4" />
        {data.length} mill belum punya {label}
      </div>
      <p className="mt-1">
        Mill ini punya reflas tapi belum ada {label}-nya → harga/tarif reflas tak bisa dihitung otomatis. Tambahkan di bawah:
      </p>
      <div className="mt-2 flex flex-wrap gap-1">
        {data.map((m) => (
          <span key={m.id} className="rounded-full border border-amber-400 px-2 py-0.5 text-xs">
            {m.kode} <span className="text-amber-700/70 tabular-nums">({m.reflas_count})</span>
          </span>
        ))}
      </div>
    </div>
  );
}
