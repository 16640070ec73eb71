import { createFileRoute } from "@tanstack/react-router";
import { HARGA_BRONDOLAN } from "@/features/master-data/components/harga/harga-config";
import { HargaPage } from "@/features/master-data/components/harga/harga-page";

export const Route = createFileRoute("/_authenticated/master/harga-brondolan")({ component: () => <HargaPage screen={HARGA_BRONDOLAN} /> });
