import { Building2Icon } from "lucide-react";
import { Alert, AlertDescription, AlertTitle } from "@/components/ui/alert";
import { Badge } from "@/components/ui/badge";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Skeleton } from "@/components/ui/small";
import { getErrorMessage } from "@/lib/errors";
import { useAppInfo } from "@/features/about/api/get-app-info";

/** The first page: the program's name and version. */
export function AboutPage() {
  const info = useAppInfo();
  return (
    <main className="flex h-full items-center justify-center bg-muted/40 p-6">
      <Card className="w-full max-w-md">
        <CardHeader>
          <div className="mb-2 flex size-12 items-center justify-center rounded-full bg-primary text-primary-foreground">
            <Building2Icon className="size-6" />
          </div>
          <CardTitle className="text-xl" data-testid="app-name">
            {info.data ? info.data.name : info.isPending ? <Skeleton className="h-6 w-40" /> : "CV. ORVI"}
          </CardTitle>
          <CardDescription>Aplikasi back office perdagangan TBS</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-4">
          <div className="flex items-center gap-2 text-sm">
            <span className="text-muted-foreground">Versi</span>
            {info.data ? (
              <Badge variant="outline" data-testid="app-version">
                {info.data.version}
              </Badge>
            ) : info.isPending ? (
              <Skeleton className="h-5 w-14" />
            ) : null}
          </div>
          {info.isError && (
            <Alert variant="destructive">
              <AlertTitle>Gagal memuat informasi aplikasi</AlertTitle>
              <AlertDescription>{getErrorMessage(info.error)}</AlertDescription>
            </Alert>
          )}
        </CardContent>
      </Card>
    </main>
  );
}
