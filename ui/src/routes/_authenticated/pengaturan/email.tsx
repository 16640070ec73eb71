import { createFileRoute } from "@tanstack/react-router";
import { EmailConfigurationPage } from "@/features/pengaturan/components/email-configuration-page";

export const Route = createFileRoute("/_authenticated/pengaturan/email")({ component: EmailConfigurationPage });
