import { createFileRoute } from "@tanstack/react-router";
import { SyncStatusPage } from "@/features/sync/components/sync-status-page";

export const Route = createFileRoute("/_authenticated/pengaturan/sync")({ component: SyncStatusPage });
