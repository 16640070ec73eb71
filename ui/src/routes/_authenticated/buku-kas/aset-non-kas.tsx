import { createFileRoute } from "@tanstack/react-router";
import { AsetNonKasPage } from "@/features/buku-kas/components/aset-non-kas-page";

export const Route = createFileRoute("/_authenticated/buku-kas/aset-non-kas")({ component: AsetNonKasPage });
