import { createFileRoute } from "@tanstack/react-router";
import { NotaListPage } from "@/features/nota/components/list/nota-list-page";

export const Route = createFileRoute("/_authenticated/nota/")({ component: NotaListPage });
