import { createFileRoute } from "@tanstack/react-router";
import { PerusahaanPage } from "@/features/master-data/components/perusahaan/perusahaan-page";

export const Route = createFileRoute("/_authenticated/master/perusahaan")({ component: PerusahaanPage });
