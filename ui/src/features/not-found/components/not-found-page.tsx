import { useLocation, useNavigate, useRouter } from "@tanstack/react-router";
import { AlertCircleIcon, ArrowLeftIcon, HouseIcon } from "lucide-react";
import { Alert, AlertDescription, AlertTitle } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardFooter, CardHeader, CardTitle } from "@/components/ui/card";

/** Shown inside the signed-in frame for every address no screen answers. */
export function NotFoundPage() {
  const pathname = useLocation({ select: (l) => l.pathname });
  const navigate = useNavigate();
  const router = useRouter();
  return (
    <div className="flex min-h-[60vh] items-center justify-center">
      <Card className="w-full max-w-md" data-testid="not-found">
        <CardHeader className="items-center text-center">
          <div className="mx-auto mb-2 flex size-16 items-center justify-center rounded-full bg-destructive/10 text-destructive">
            <AlertCircleIcon className="size-8" />
          </div>
          <CardTitle className="text-xl">Halaman Tidak Ditemukan</CardTitle>
          <CardDescription>Halaman yang Anda cari tidak tersedia atau belum dibuat.</CardDescription>
        </CardHeader>
        <CardContent className="space-y-4">
          <Alert variant="destructive">
            <AlertCircleIcon />
            <AlertTitle>Error 404</AlertTitle>
            <AlertDescription>
              <p>
                Route <code className="rounded bg-muted px-1.5 py-0.5 font-mono text-xs break-all">{pathname}</code> tidak
                ditemukan.
              </p>
            </AlertDescription>
          </Alert>
          <div className="text-sm text-muted-foreground">
            <p>Kemungkinan penyebab:</p>
            <ul className="mt-1 list-disc space-y-0.5 pl-5">
              <li>Halaman belum dibuat</li>
              <li>URL yang dimasukkan salah</li>
              <li>Route belum diimplementasikan</li>
            </ul>
          </div>
        </CardContent>
        <CardFooter className="flex flex-col gap-2 sm:flex-row">
          <Button className="w-full sm:flex-1" onClick={() => void navigate({ to: "/" })}>
            <HouseIcon />
            Kembali ke Dashboard
          </Button>
          <Button variant="outline" className="w-full sm:flex-1" onClick={() => router.history.back()}>
            <ArrowLeftIcon />
            Kembali
          </Button>
        </CardFooter>
      </Card>
    </div>
  );
}
