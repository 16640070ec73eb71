import { createFileRoute } from "@tanstack/react-router";
import { BankAccountPage } from "@/features/master-data/components/bank-account/bank-account-page";

export const Route = createFileRoute("/_authenticated/master/bank-account")({ component: BankAccountPage });
