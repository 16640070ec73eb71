import { createFileRoute } from "@tanstack/react-router";
import { KreditListPage } from "@/features/kredit/components/kredit-list-page";

export const Route = createFileRoute("/_authenticated/kredit/")({ component: KreditListPage });
