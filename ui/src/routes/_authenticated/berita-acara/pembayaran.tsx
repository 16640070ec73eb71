import { createFileRoute } from "@tanstack/react-router";
import { PembayaranManualPage } from "@/features/pembayaran-mill/components/pembayaran-manual-page";

export const Route = createFileRoute("/_authenticated/berita-acara/pembayaran")({ component: PembayaranManualPage });
