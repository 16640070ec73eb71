import { createFileRoute } from "@tanstack/react-router";
import { TagihanMillPage } from "@/features/pembayaran-mill/components/tagihan-mill-page";

export const Route = createFileRoute("/_authenticated/laporan/tagihan-mill")({ component: TagihanMillPage });
