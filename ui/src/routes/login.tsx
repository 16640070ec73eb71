import { createFileRoute } from "@tanstack/react-router";
import { useAppInfo } from "@/features/about/api/get-app-info";
import { LoginPage } from "@/features/session/components/login-page";

function LoginRoute() {
  const { redirect } = Route.useSearch();
  const info = useAppInfo();
  return <LoginPage redirect={redirect} version={info.data?.version} />;
}

export const Route = createFileRoute("/login")({
  validateSearch: (s: Record<string, unknown>): { redirect?: string } =>
    typeof s.redirect === "string" ? { redirect: s.redirect } : {},
  component: LoginRoute,
});
