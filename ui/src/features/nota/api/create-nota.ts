import { useMutation, useQueryClient } from "@tanstack/react-query";
import { findHargaBrondolanForDate, findHargaTbsForDate } from "@/entities/harga/api";
import { notaKeys } from "@/entities/nota/keys";
import { reflasKeys } from "@/entities/reflas/api";
import { useActionKeys } from "@/lib/action-key";
import { getErrorMessage } from "@/lib/errors";
import { setLocalAction } from "@/lib/local-actions";
import { toast } from "@/lib/toast";
import { useAuthStore } from "@/stores/auth-store";
import type { NotaFormOutput } from "../lib/create-nota-form";
import { buildCreateNotaArgs } from "./create-nota-args";
import { notaService } from "./nota-service";
import { refreshAfterWrite } from "@/lib/write-refresh";

// The nota's deliveries are priced from the price tables in force on their day.
const PRICE_TABLES = { findHargaTbsForDate, findHargaBrondolanForDate };

/** A new nota changes every nota list and takes its deliveries off the reflas lists. */
const CREATE_INVALIDATES = [notaKeys.lists, reflasKeys.all] as const;

type Json = Record<string, unknown>;
const isObject = (v: unknown): v is Json => typeof v === "object" && v !== null && !Array.isArray(v);
const textOf = (v: unknown): string | undefined => (typeof v === "string" && v !== "" ? v : undefined);

/** The number of the created nota as the server answered it. */
function createdNoNota(answer: unknown): string | undefined {
  if (!isObject(answer)) return undefined;
  return textOf(answer.noNota) ?? textOf(answer.no_nota) ?? (isObject(answer.data) ? textOf(answer.data.noNota) : undefined);
}

/** The id of the created nota and of the deliveries it made, as the server answered them. */
function createdIds(answer: unknown): { notaId?: string; reflasIds: string[] } {
  if (!isObject(answer)) return { reflasIds: [] };
  const data = isObject(answer.data) ? answer.data : {};
  const notaId = textOf(answer.id) ?? textOf(answer.notaId) ?? textOf(data.id);
  const list = Array.isArray(answer.reflasIds) ? answer.reflasIds : Array.isArray(data.reflasIds) ? data.reflasIds : [];
  return { notaId, reflasIds: list.filter((r): r is string => typeof r === "string") };
}

/** The create-nota page's one write; `created` leaves the page. */
export function useCreateNota(created: () => void) {
  const queryClient = useQueryClient();
  const actionKeys = useActionKeys();

  return useMutation({
    mutationFn: async (values: NotaFormOutput) => {
      const token = useAuthStore.getState().token;
      if (!token) throw new Error("Silakan login untuk upload foto dan buat nota");
      // The same form sent again after a lost answer is the same nota, never a second one.
      const key = actionKeys.keyFor(values);
      return notaService.createNota(await buildCreateNotaArgs(values, token, PRICE_TABLES), key);
    },
    onSettled: (_answer, error) => actionKeys.settle(error ?? undefined),
    onSuccess: (answer) => {
      // The server's echo of this user's own nota is not announced back to them.
      const { notaId, reflasIds } = createdIds(answer);
      if (notaId) {
        setLocalAction("nota_created", notaId);
        setLocalAction("nota_status_changed", notaId);
        for (const id of reflasIds) setLocalAction("reflas_created", id);
      }
      const noNota = createdNoNota(answer);
      toast.success(noNota ? `Nota berhasil dibuat: ${noNota}` : "Nota berhasil dibuat");
      void refreshAfterWrite(queryClient, CREATE_INVALIDATES);
      created();
    },
    onError: (error) => toast.error(getErrorMessage(error, "Gagal membuat nota")),
  });
}
