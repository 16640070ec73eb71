import { createFileRoute } from "@tanstack/react-router";
import { InputKreditPage } from "@/features/kredit/components/input-kredit-page";

export const Route = createFileRoute("/_authenticated/kredit/create")({ component: InputKreditPage });
