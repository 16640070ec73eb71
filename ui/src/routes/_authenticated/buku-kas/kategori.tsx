import { createFileRoute } from "@tanstack/react-router";
import { KategoriPage } from "@/features/kas/components/kategori-page";

export const Route = createFileRoute("/_authenticated/buku-kas/kategori")({ component: KategoriPage });
