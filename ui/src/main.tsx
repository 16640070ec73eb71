import { QueryClientProvider } from "@tanstack/react-query";
import { createRouter, RouterProvider } from "@tanstack/react-router";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { ThemeProvider } from "@/components/theme-provider";
import { Toaster } from "@/components/ui/toaster";
import { laporanLocalReads } from "@/features/laporan/api/local-reports";
import { networkStatusReads } from "@/features/layout/api/network-status-reads";
import { loadServerAddress } from "@/features/session/api/get-api-base-url";
import { handleSessionExpired, reloadToLogin } from "@/features/session/api/session-expired";
import { refreshUser } from "@/features/session/api/auth-service";
import { renewAccessToken } from "@/features/session/api/refresh-token";
import { initAuthEventListener } from "@/features/session/lib/auth-events";
import { setLaporanLocalReads } from "@/lib/laporan-service";
import { NetworkStatusProvider } from "@/lib/network-status";
import { trackPresence } from "@/lib/online-users";
import { queryClient, setSessionExpiredHandler } from "@/lib/query-client";
import { setAccessTokenRenewer } from "@/lib/rest";
import { followOtherWindowsWrites } from "@/lib/write-refresh";
import { setRefreshUserHandler } from "@/stores/auth-store";
import { routeTree } from "./routeTree.gen";
import "./styles/globals.css";

export { queryClient };

initAuthEventListener().then(
  () => console.log("[MAIN] ✅ Auth event listener initialized"),
  (error: unknown) => console.error("[MAIN] ❌ Failed to initialize auth event listener:", error),
);
// A forced sign-out reloads the page: caches, listeners and timers start anew.
setSessionExpiredHandler(() => void handleSessionExpired(reloadToLogin));
setRefreshUserHandler(refreshUser);
setAccessTokenRenewer(renewAccessToken);
setLaporanLocalReads(laporanLocalReads);
void loadServerAddress();
// The server tells who is online once, as the channel opens: followed before any screen shows.
trackPresence();
// What another window of the program writes is read again here.
followOtherWindowsWrites(queryClient);

const router = createRouter({ routeTree });

declare module "@tanstack/react-router" {
  interface Register {
    router: typeof router;
  }
}

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <ThemeProvider>
        <NetworkStatusProvider reads={networkStatusReads}>
          <QueryClientProvider client={queryClient}>
            <RouterProvider router={router} />
            <Toaster />
          </QueryClientProvider>
        </NetworkStatusProvider>
      </ThemeProvider>
    </StrictMode>,
  );
}
