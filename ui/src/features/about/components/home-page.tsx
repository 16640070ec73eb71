import { Building2Icon } from "lucide-react";
import { Badge } from "@/components/ui/badge";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Skeleton } from "@/components/ui/small";
import { useAuthStore } from "@/stores/auth-store";
import { useAppInfo } from "@/features/about/api/get-app-info";

/** The first screen after signing in, until the dashboard takes its place. */
export function HomePage() {
  const info = useAppInfo();
  const nama = useAuthStore((s) => s.user?.nama);
  return (
    <div className="mx-auto flex max-w-3xl flex-col gap-6 pt-6">
      <div>
        <h2 className="text-2xl font-bold">{nama ? `Selamat datang, ${nama}` : "Selamat datang"}</h2>
        <p className="text-muted-foreground">Pilih menu di sebelah kiri untuk mulai bekerja.</p>
      </div>
      <Card>
        <CardHeader className="flex flex-row items-center gap-4">
          <div className="flex size-12 shrink-0 items-center justify-center rounded-full bg-primary text-primary-foreground">
            <Building2Icon className="size-6" />
          </div>
          <div className="space-y-1">
            <CardTitle>CV. ORVI VARLO</CardTitle>
            <CardDescription>Aplikasi back office perdagangan TBS</CardDescription>
          </div>
        </CardHeader>
        <CardContent className="flex items-center gap-2 text-sm">
          <span className="text-muted-foreground">Versi</span>
          {info.data ? (
            <Badge variant="outline" data-testid="app-version">
              {info.data.version}
            </Badge>
          ) : (
            <Skeleton className="h-5 w-14" />
          )}
        </CardContent>
      </Card>
    </div>
  );
}
