import { createFileRoute } from "@tanstack/react-router";
import { ProfilSayaPage } from "@/features/pengaturan/components/profil-saya-page";

export const Route = createFileRoute("/_authenticated/pengaturan/profile")({ component: ProfilSayaPage });
