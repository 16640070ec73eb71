import { createFileRoute } from "@tanstack/react-router";
import { MillPage } from "@/features/master-data/components/mill/mill-page";

export const Route = createFileRoute("/_authenticated/master/mill")({ component: MillPage });
