import { createFileRoute } from "@tanstack/react-router";
import { UnduhDataPage } from "@/features/unduh-data/components/unduh-data-page";

export const Route = createFileRoute("/_authenticated/laporan/unduh-data")({ component: UnduhDataPage });
