import { createFileRoute } from "@tanstack/react-router";
import { CreateNotaPage } from "@/features/nota/components/create/create-nota-page";
import { createNotaSources } from "./-create-nota-sources";

function CreateNotaRoute() {
  return <CreateNotaPage sources={createNotaSources} />;
}

export const Route = createFileRoute("/_authenticated/nota/buat")({ component: CreateNotaRoute });
