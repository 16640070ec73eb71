import { createFileRoute } from "@tanstack/react-router";
import { UtangPiutangPage } from "@/features/utang-piutang/components/utang-piutang-page";

export const Route = createFileRoute("/_authenticated/buku-kas/utang-piutang")({ component: UtangPiutangPage });
