import { createFileRoute } from "@tanstack/react-router";
import { BukuKasPage } from "@/features/kas/components/buku-kas-page";

export const Route = createFileRoute("/_authenticated/pembukuan/buku-kas")({ component: BukuKasPage });
