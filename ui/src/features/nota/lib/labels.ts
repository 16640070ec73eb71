import { statusLabels, statusLook } from "@/lib/status";
import type { Nota, NotaStatus } from "../api/types";

export const NotaStatusLabels: Readonly<Record<NotaStatus, string>> = statusLabels("nota");

/** The shorter labels of the list export. */
export const NotaStatusExportLabels: Readonly<Record<NotaStatus, string>> = {
  ...NotaStatusLabels,
  draft: "Draft",
  sebagian: "Sebagian",
};

export function notaStatusLabel(status: string | null | undefined): string {
  return statusLook("nota", status).label;
}

export const MetodeBayarLabels: Readonly<Record<string, string>> = { cash: "Cash", transfer: "Transfer" };

// What a nota's status allows; the server decides again on every request.
export const canEditNota = (n: Pick<Nota, "status">): boolean => n.status === "draft";
export const canRemoveNotaItem = (n: Pick<Nota, "status">): boolean => n.status === "draft" || n.status === "validasi_1";
export const canKoreksiNota = (n: Pick<Nota, "status">): boolean =>
  n.status === "siap_bayar" || n.status === "sebagian" || n.status === "lunas";
/** Payments are taken only on approved notas, online or not (the server refuses the rest). */
export const canPayNota = (n: Pick<Nota, "status">): boolean => n.status === "siap_bayar" || n.status === "sebagian";
export const canDeleteNota = (n: Pick<Nota, "status">): boolean => n.status === "draft";

/** Who made the nota, by name. */
export function notaCreatorName(n: Pick<Nota, "createdBy" | "createdByNama">): string {
  if (n.createdBy && typeof n.createdBy === "object" && n.createdBy.nama) return n.createdBy.nama;
  return n.createdByNama || "-";
}

export function notaCreatorId(n: Pick<Nota, "createdBy">): string | undefined {
  if (typeof n.createdBy === "string") return n.createdBy;
  return n.createdBy?.id ?? undefined;
}
