// How "Profil Saya" shows a user: initials for the avatar and the permission keys by module.

/** One or two capital letters from the name (or the user name); "?" when both are empty. */
export function initialsOf(nama: string, username: string): string {
  const words = (nama.trim() || username.trim()).split(/\s+/).filter(Boolean);
  if (words.length === 0) return "?";
  const firstChar = (w: string | undefined) => (w ? (Array.from(w)[0] ?? "") : "");
  const first = firstChar(words[0]);
  const last = words.length > 1 ? firstChar(words[words.length - 1]) : "";
  return (first + last).toUpperCase() || "?";
}

/** A key's module: the text before its first colon ("lainnya" when empty), or the whole key. */
export function moduleOf(key: string): string {
  const at = key.indexOf(":");
  if (at < 0) return key;
  return key.slice(0, at) || "lainnya";
}

export interface PermissionModule {
  name: string;
  keys: string[];
}

/** The keys by module, modules by locale order, keys by code-point order; a filter narrows both. */
export function groupPermissions(keys: readonly string[], search = ""): PermissionModule[] {
  const term = search.trim().toLowerCase();
  const byModule = new Map<string, string[]>();
  for (const k of keys) {
    if (term && !k.toLowerCase().includes(term)) continue;
    const m = moduleOf(k);
    byModule.set(m, [...(byModule.get(m) ?? []), k]);
  }
  return [...byModule.entries()]
    .sort(([a], [b]) => a.localeCompare(b))
    .map(([name, ks]) => ({ name, keys: [...ks].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0)) }));
}
