import { createFileRoute } from "@tanstack/react-router";
import { HomePage } from "@/features/about/components/home-page";

export const Route = createFileRoute("/_authenticated/")({ component: HomePage });
