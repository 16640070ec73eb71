import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { invokeIfRegistered } from "@/shell";

function flatten(answer: unknown): { slug: string }[] {
  const lists = Array.isArray(answer)
    ? [answer]
    : typeof answer === "object" && answer !== null
      ? Object.values(answer as Record<string, unknown>).filter(Array.isArray)
      : [];
  return lists
    .flat()
    .filter((p): p is { slug: string } => typeof (p as { slug?: unknown } | null)?.slug === "string");
}

/** The server's active permissions (their keys in `slug`); empty until the commands land. */
export function useActivePermissions(enabled: boolean) {
  const filters = { isActive: true };
  return useQuery({
    queryKey: ["permissions", filters],
    queryFn: async () => {
      const r = await invokeIfRegistered<unknown>("get_permissions", { id: null, filters, roleId: null });
      return r.available ? flatten(r.value) : [];
    },
    enabled,
    refetchOnMount: "always",
    placeholderData: keepPreviousData,
  });
}
