import { queryOptions, useQuery } from "@tanstack/react-query";
import { app } from "@/shell";

export interface AppInfo {
  name: string;
  version: string;
}

/** The program's name and version, as the shell reports them. */
export async function getAppInfo(): Promise<AppInfo> {
  return { name: await app.getName(), version: await app.getVersion() };
}

export function appInfoQueryOptions() {
  return queryOptions({ queryKey: ["app", "info"], queryFn: getAppInfo, retry: 1 });
}

export function useAppInfo() {
  return useQuery(appInfoQueryOptions());
}
