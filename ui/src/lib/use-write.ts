import { useMutation, useQueryClient, type QueryKey } from "@tanstack/react-query";
import { useActionKeys, writeFailureText } from "@/lib/action-key";
import { getErrorMessage } from "@/lib/errors";
import { errorKind } from "@/shell/errors";
import { toast } from "@/lib/toast";
import { refreshAfterWrite } from "@/lib/write-refresh";

export interface WriteOptions<V, R> {
  /** `key` names the user's action: kept for the same values after a lost answer. */
  run: (vars: V, key: string) => Promise<R>;
  /** Query keys reloaded after success (the entity's and those of lists that show it). */
  invalidates: readonly QueryKey[] | ((vars: V) => readonly QueryKey[]);
  /** Queries read again at once after success (the record the screen shows). */
  refetches?: (vars: V) => readonly QueryKey[];
  /** The success toast; a function reads it from the answer (and what was sent). */
  success: string | ((result: R, vars: V) => string);
  /** Shown when the failure carries no text of its own. */
  fallback: string;
  /** How a failure becomes the toast's text; by default its own text, else the fallback. A lost
   * answer is always told in its own words. */
  errorText?: (error: unknown, fallback: string) => string;
  /** Wait for the lists to be read again before the toast. */
  awaitRefetch?: boolean;
  onDone?: (result: R, vars: V) => void;
  /** The record changed or was deleted since the screen read it: the screen takes the server's copy. */
  onConflict?: (vars: V) => void;
}

/** Said after a refused stale write: nothing was saved, nothing typed is lost. */
export const CONFLICT_HINT = "Data terbaru dari server ditampilkan; isian Anda tetap di formulir.";

/**
 * A screen's write: never retried (a time-out after the server applied it would apply it
 * twice), lists reloaded, a toast either way. The dialog stays open on failure.
 */
export function useWrite<V, R = unknown>(o: WriteOptions<V, R>) {
  const client = useQueryClient();
  const keys = useActionKeys();
  return useMutation({
    mutationFn: (vars: V) => o.run(vars, keys.keyFor(vars)),
    onSettled: (_result, error) => keys.settle(error ?? undefined),
    retry: false,
    onSuccess: async (result, vars) => {
      const keys = typeof o.invalidates === "function" ? o.invalidates(vars) : o.invalidates;
      // Every window of the program reads them again, not only this one.
      const reload = refreshAfterWrite(client, keys, o.refetches?.(vars) ?? []);
      if (o.awaitRefetch) {
        await reload;
        await Promise.all(keys.map((queryKey) => client.refetchQueries({ queryKey })));
      }
      o.onDone?.(result, vars);
      toast.success(typeof o.success === "function" ? o.success(result, vars) : o.success);
    },
    onError: (error, vars) => {
      if (errorKind(error) === "conflict") {
        // The lists show the server's copy again; the dialog keeps what the user typed.
        const text = (o.errorText ?? getErrorMessage)(error, o.fallback);
        const keys = typeof o.invalidates === "function" ? o.invalidates(vars) : o.invalidates;
        for (const queryKey of keys) void client.invalidateQueries({ queryKey });
        o.onConflict?.(vars);
        toast.error(`${text}. ${CONFLICT_HINT}`);
        return;
      }
      toast.error(writeFailureText(error, (e) => (o.errorText ?? getErrorMessage)(e, o.fallback)));
    },
  });
}
