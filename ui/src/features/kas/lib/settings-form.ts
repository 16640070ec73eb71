import { z } from "zod";

// The capital settings screen: its form, and how the stored settings fill it.

export const DEFAULT_RESET_TIME = "10:00";

export const settingsModalSchema = z.object({
  defaultKategoriNota: z.string().min(1, "Pilih kategori nota"),
  defaultKategoriOperasional: z.string().min(1, "Pilih kategori operasional"),
  resetTime: z.string().regex(/^\d{2}:\d{2}$/, "Format harus HH:mm"),
});

export type SettingsModalValues = z.infer<typeof settingsModalSchema>;

export const emptySettings = (): SettingsModalValues => ({ defaultKategoriNota: "", defaultKategoriOperasional: "", resetTime: DEFAULT_RESET_TIME });

const valueText = (setting: unknown): string => {
  if (typeof setting !== "object" || setting === null || !("value" in setting)) return "";
  const v = (setting as { value: unknown }).value;
  return v === null || v === undefined ? "" : String(v);
};

/**
 * The form as the stored settings fill it, or null while it keeps its defaults (no active
 * category). A stored category counts only when an active category has that id.
 */
export function filledSettings(
  settings: { nota: unknown; operasional: unknown; resetTime: unknown },
  activeIds: readonly string[],
): SettingsModalValues | null {
  if (activeIds.length === 0) return null;
  const category = (s: unknown) => {
    const id = valueText(s);
    return id !== "" && activeIds.includes(id) ? id : "";
  };
  const time = valueText(settings.resetTime);
  return {
    defaultKategoriNota: category(settings.nota),
    defaultKategoriOperasional: category(settings.operasional),
    resetTime: time === "" ? DEFAULT_RESET_TIME : time,
  };
}
