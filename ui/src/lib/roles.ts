// The user's roles as the header and a few screens show and test them. Roles grant no
// permission keys: they only label the user and admit the owner to the profit report.

const ROLE_LABELS: Readonly<Record<string, string>> = { owner: "Owner", direktur: "Direktur", admin: "Admin" };
const ELEVATED = ["owner", "direktur"];

export function hasRole(roles: readonly string[] | null | undefined, role: string): boolean {
  return !!roles && roles.includes(role);
}

export function hasElevatedRole(roles: readonly string[] | null | undefined): boolean {
  return !!roles && roles.some((r) => ELEVATED.includes(r));
}

function labelOf(role: string): string {
  return (Object.prototype.hasOwnProperty.call(ROLE_LABELS, role) ? ROLE_LABELS[role] : undefined) ?? role;
}

/** The display text of a user's roles: the first role other than "owner" names a mixed list. */
export function roleLabel(roles: readonly string[] | null | undefined): string {
  const first = roles?.[0];
  if (!roles || first === undefined) return "User";
  return labelOf(roles.find((r) => r !== "owner") ?? first);
}

/** Up to two initials of a name, "U" without one. */
export function initials(nama: string | null | undefined): string {
  const letters = (nama ?? "")
    .split(/\s+/)
    .filter((w) => w !== "")
    .map((w) => Array.from(w)[0])
    .join("")
    .toUpperCase();
  return letters === "" ? "U" : Array.from(letters).slice(0, 2).join("");
}

/** The age of a notification of today in English words. */
export function formatRelativeTime(isoText: string, now: number = Date.now()): string {
  const seconds = Math.floor((now - new Date(isoText).getTime()) / 1000);
  if (!Number.isFinite(seconds) || seconds < 60) return "just now";
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes} ${minutes === 1 ? "minute" : "minutes"} ago`;
  const hours = Math.floor(minutes / 60);
  return `${hours} ${hours === 1 ? "hour" : "hours"} ago`;
}
