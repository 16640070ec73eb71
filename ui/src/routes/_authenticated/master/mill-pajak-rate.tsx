import { createFileRoute } from "@tanstack/react-router";
import { MillPajakRatePage } from "@/features/master-data/components/mill-pajak-rate/mill-pajak-rate-page";

export const Route = createFileRoute("/_authenticated/master/mill-pajak-rate")({ component: MillPajakRatePage });
