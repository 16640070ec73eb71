import { useQuery } from "@tanstack/react-query";
import { formatDecimal4 } from "@/lib/format";
import { cn } from "@/lib/utils";
import { calculateMargin } from "../../api/margin";

const SMALL_MARGIN = 100;

/** The margin the back end works out for the two prices; hidden while it refuses them. */
export function MarginBox({ kontrak, supplier, warn }: { kontrak: number | undefined; supplier: number | undefined; warn: boolean }) {
  const ready = kontrak !== undefined && supplier !== undefined && kontrak > 0 && supplier > 0;
  const { data: margin } = useQuery({
    queryKey: ["margin", kontrak, supplier],
    enabled: ready,
    retry: false,
    queryFn: async () => {
      try {
        return await calculateMargin(kontrak as number, supplier as number);
      } catch (error) {
        console.error("Error calculating margin:", error);
        return null;
      }
    },
  });
  if (!ready || typeof margin !== "number") return null;
  const small = warn && margin < SMALL_MARGIN;
  return (
    <div data-testid="margin-box" className={cn("rounded-md border p-3 text-sm", small ? "border-yellow-300 bg-yellow-50" : "border-green-200 bg-green-50")}>
      {warn && <div className="mb-1 text-xs font-medium text-muted-foreground">Margin (Auto-calculate)</div>}
      <div>
        Margin: <span className={cn("font-semibold", small ? "text-yellow-700" : "text-green-700")}>Rp {formatDecimal4(margin)} / kg</span>
      </div>
      {small && <div className="mt-1 text-yellow-800">⚠️ Margin sangat kecil, pastikan sudah benar.</div>}
    </div>
  );
}
