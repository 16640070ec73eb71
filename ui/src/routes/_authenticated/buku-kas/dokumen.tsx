import { createFileRoute } from "@tanstack/react-router";
import { DokumenPentingPage } from "@/features/dokumen/components/dokumen-page";

export const Route = createFileRoute("/_authenticated/buku-kas/dokumen")({ component: DokumenPentingPage });
