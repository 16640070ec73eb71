import { useQuery } from "@tanstack/react-query";
import { useRef } from "react";
import { AccessDeniedDialog } from "@/components/permission/access-denied-dialog";
import { PermissionGuard } from "@/components/permission/permission-guard";
import { notaKeys } from "@/entities/nota/keys";
import { RIGHTS } from "@/lib/rights";
import { closeAllChildWindows } from "@/lib/windows";
import { closeWindow } from "@/shell";
import { notaService } from "../../api/nota-service";
import { PembayaranDialog } from "./pembayaran-dialog";

// The page of the payment verification window: the payment dialog laid out as a page, closing
// the window (and what it opened) once the payment is verified or the user leaves.

function notaIdOfAddress(): string | undefined {
  const v = new URLSearchParams(window.location.search).get("notaId");
  return v ? v : undefined;
}


const Centred = ({ children }: { children: string }) => (
  <div className="flex min-h-[60vh] items-center justify-center text-sm text-muted-foreground">{children}</div>
);

export function NotaVerifikasiPage() {
  const notaId = notaIdOfAddress();
  const closing = useRef(false);
  const query = useQuery({
    queryKey: notaKeys.forVerification(notaId ?? ""),
    queryFn: () => notaService.getNotaById(notaId ?? ""),
    enabled: !!notaId,
  });

  const close = (reason: string) => {
    if (closing.current) {
      console.log("[NOTA-VERIFY-WINDOW] already closing, skip", reason);
      return;
    }
    closing.current = true;
    console.log("[NOTA-VERIFY-WINDOW] scheduling webviewWindow.close()", reason);
    setTimeout(() => {
      void closeAllChildWindows()
        .then(() => closeWindow())
        .catch((error: unknown) => console.error("[NOTA-VERIFY-WINDOW] close failed", error));
    }, 200);
  };

  let body: React.ReactNode;
  if (!notaId) body = <Centred>Parameter notaId tidak ditemukan.</Centred>;
  else if (query.isLoading) body = <Centred>Memuat detail nota...</Centred>;
  else if (!query.data) body = <Centred>Nota tidak ditemukan.</Centred>;
  else
    body = (
      <PembayaranDialog
        key={query.data.id}
        nota={query.data}
        open
        standalone
        onSuccess={() => {
          console.log("[NOTA-VERIFY-WINDOW] payment verification success");
          close("onSuccess");
        }}
        onOpenChange={(open) => {
          if (!open) close("onOpenChange(false)");
        }}
      />
    );

  return (
    <PermissionGuard permission={RIGHTS.nota.pay} fallback={<AccessDeniedDialog message="Anda tidak memiliki permission untuk mengakses Verifikasi Pembayaran Nota." />}>
      {body}
    </PermissionGuard>
  );
}
