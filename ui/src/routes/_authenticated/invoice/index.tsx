import { createFileRoute } from "@tanstack/react-router";
import { InvoiceListPage } from "@/features/invoice/components/invoice-list-page";

// Reached by its address only: the menu has no entry for it.
export const Route = createFileRoute("/_authenticated/invoice/")({ component: InvoiceListPage });
