import { createFileRoute } from "@tanstack/react-router";
import { SupplierPage } from "@/features/master-data/components/supplier/supplier-page";

export const Route = createFileRoute("/_authenticated/master/supplier")({ component: SupplierPage });
