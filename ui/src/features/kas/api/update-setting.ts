import { useMutation, useQueryClient } from "@tanstack/react-query";
import { settingKeys } from "@/entities/settings/api";
import { getErrorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { invoke } from "@/shell";
import { refreshAfterWrite } from "@/lib/write-refresh";

export function updateSetting(key: string, value: string): Promise<unknown> {
  return invoke("update_setting", { args: { key, value } });
}

/** One setting written; every cached setting read again after it. */
export function useUpdateSetting() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: ({ key, value }: { key: string; value: string }) => updateSetting(key, value),
    retry: false,
    onSuccess: () => void refreshAfterWrite(client, [settingKeys.all]),
    onError: (error) => toast.error(getErrorMessage(error, "Gagal mengupdate setting")),
  });
}
