import { useRef } from "react";
import { getErrorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { MODAL_SETTINGS } from "../api/get-settings";
import { useUpdateSetting } from "../api/update-setting";
import type { SettingsModalValues } from "../lib/settings-form";

/**
 * The three capital settings written in order, each after the one before succeeded; a failed
 * write stops the rest (those already written stay). One save at a time.
 */
export function useSaveSettings() {
  const update = useUpdateSetting();
  const running = useRef(false);
  const save = async (v: SettingsModalValues) => {
    if (running.current) return;
    running.current = true;
    try {
      await update.mutateAsync({ key: MODAL_SETTINGS.defaultKategoriNota, value: v.defaultKategoriNota });
      await update.mutateAsync({ key: MODAL_SETTINGS.defaultKategoriOperasional, value: v.defaultKategoriOperasional });
      await update.mutateAsync({ key: MODAL_SETTINGS.resetTime, value: v.resetTime });
      toast.success("Settings berhasil di-update");
    } catch (error) {
      toast.error(getErrorMessage(error, "Gagal mengupdate settings"));
    } finally {
      running.current = false;
    }
  };
  return { save, isPending: update.isPending };
}
