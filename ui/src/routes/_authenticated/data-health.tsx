import { createFileRoute } from "@tanstack/react-router";
import { DataHealthPage } from "@/features/data-health/components/data-health-page";

export const Route = createFileRoute("/_authenticated/data-health")({ component: DataHealthPage });
