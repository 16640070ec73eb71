import { useRouter } from "@tanstack/react-router";
import { useMemo } from "react";

/** True when the router has a screen for `path` (the catch-all does not count). */
export function useIsBuilt(): (path: string) => boolean {
  const router = useRouter();
  return useMemo(() => {
    const paths = new Set(
      Object.keys(router.routesByPath)
        .filter((p) => !p.includes("$"))
        .map((p) => (p.length > 1 && p.endsWith("/") ? p.slice(0, -1) : p)),
    );
    return (path: string) => paths.has(path);
  }, [router]);
}
