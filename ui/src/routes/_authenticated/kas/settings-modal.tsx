import { createFileRoute } from "@tanstack/react-router";
import { SettingsModalPage } from "@/features/kas/components/settings-modal-page";

export const Route = createFileRoute("/_authenticated/kas/settings-modal")({ component: SettingsModalPage });
