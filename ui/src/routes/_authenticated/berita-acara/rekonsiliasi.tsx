import { createFileRoute, Outlet, useLocation } from "@tanstack/react-router";
import { BeritaAcaraListPage } from "@/features/berita-acara/components/berita-acara-list-page";

// The list itself only on exactly this path; below it, a BA's reconciliation screen.
function RekonsiliasiRoute() {
  const path = useLocation({ select: (l) => l.pathname.replace(/\/+$/, "") });
  return path === "/berita-acara/rekonsiliasi" ? <BeritaAcaraListPage /> : <Outlet />;
}

export const Route = createFileRoute("/_authenticated/berita-acara/rekonsiliasi")({ component: RekonsiliasiRoute });
