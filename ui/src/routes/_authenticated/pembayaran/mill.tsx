import { createFileRoute } from "@tanstack/react-router";
import { PembayaranMillPage } from "@/features/pembayaran-mill/components/pembayaran-mill-page";

export const Route = createFileRoute("/_authenticated/pembayaran/mill")({ component: PembayaranMillPage });
