import { createFileRoute } from "@tanstack/react-router";
import { HARGA_BERAT_MENTAH } from "@/features/master-data/components/harga/harga-config";
import { HargaPage } from "@/features/master-data/components/harga/harga-page";

export const Route = createFileRoute("/_authenticated/master/harga-berat-mentah")({ component: () => <HargaPage screen={HARGA_BERAT_MENTAH} /> });
