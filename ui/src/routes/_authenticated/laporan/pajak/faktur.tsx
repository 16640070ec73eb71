import { createFileRoute } from "@tanstack/react-router";
import { FakturPajakPage } from "@/features/pajak/components/faktur-pajak-page";

export const Route = createFileRoute("/_authenticated/laporan/pajak/faktur")({ component: FakturPajakPage });
