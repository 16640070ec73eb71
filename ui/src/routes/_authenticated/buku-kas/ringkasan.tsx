import { createFileRoute } from "@tanstack/react-router";
import { RingkasanBukuKasPage } from "@/features/buku-kas/components/ringkasan-buku-kas-page";

export const Route = createFileRoute("/_authenticated/buku-kas/ringkasan")({ component: RingkasanBukuKasPage });
