import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { invoke } from "@/shell";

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

/** The server's active permission catalogue (the keys in `slug`). */
export function useActivePermissions(enabled: boolean) {
  const filters = { limit: 1000, isActive: true };
  return useQuery({
    // Its own key under "permissions": the matrix reads the same catalogue in another shape.
    queryKey: ["permissions", "menu", filters],
    queryFn: async () => flatten(await invoke("get_permissions", { filters })),
    enabled,
    refetchOnMount: "always",
    placeholderData: keepPreviousData,
  });
}
