import { createFileRoute } from "@tanstack/react-router";
import { HistoryAlokasiModalPage } from "@/features/kas/components/history-alokasi-modal-page";

export const Route = createFileRoute("/_authenticated/kas/history")({ component: HistoryAlokasiModalPage });
