// Dates, months and times as a user here types them: "dd/mm/yyyy", "mm/yyyy" and "HH:mm" on the
// 24-hour clock, whatever the machine's locale. Stored forms are "yyyy-MM-dd", "yyyy-MM", "HH:mm".

const pad = (n: number) => String(n).padStart(2, "0");

function validDay(y: number, m: number, d: number): string | null {
  if (!Number.isInteger(y) || !Number.isInteger(m) || !Number.isInteger(d)) return null;
  if (m < 1 || m > 12 || y < 2000 || y > 2100 || d < 1) return null;
  if (d > new Date(y, m, 0).getDate()) return null;
  return `${y}-${pad(m)}-${pad(d)}`;
}

/**
 * A typed date as "yyyy-MM-dd": "yyyy-MM-dd", a day alone (this month), day and month ("/" or
 * "-", this year), or day, month and a two- or four-digit year (2000 + yy). Null when it does not
 * read as a day between 2000 and 2100.
 */
export function parseDayText(text: string, now: Date = new Date()): string | null {
  const t = text.trim();
  const iso = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(t);
  if (iso) return validDay(Number(iso[1]), Number(iso[2]), Number(iso[3]));
  const parts = /^(\d{1,2})(?:[/-](\d{1,2})(?:[/-](\d{2}|\d{4}))?)?$/.exec(t);
  if (!parts) return null;
  const d = Number(parts[1]);
  const m = parts[2] !== undefined ? Number(parts[2]) : now.getMonth() + 1;
  let y = now.getFullYear();
  if (parts[3] !== undefined) y = parts[3].length === 2 ? 2000 + Number(parts[3]) : Number(parts[3]);
  return validDay(y, m, d);
}

/** A stored day as it is typed, "dd/MM/yyyy"; "" for none. */
export function showDayText(day: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(day);
  return m ? `${m[3]}/${m[2]}/${m[1]}` : "";
}

// Digits and the separator only, at most `parts` groups and `max` characters; the separator is put
// in after a full group, and one typed where one was just put in is that one.
function typeGroups(previous: string, typed: string, sep: string, parts: number, max: number, autoAfter: RegExp[]): string {
  const esc = sep === "/" ? "\\/" : sep;
  let t = typed
    .replace(new RegExp(`[^\\d${esc}]`, "g"), "")
    .replace(new RegExp(`${esc}{2,}`, "g"), sep)
    .replace(new RegExp(`^${esc}`), "");
  t = t.split(sep).slice(0, parts).join(sep).slice(0, max);
  if (t.length > previous.length && !t.endsWith(sep) && autoAfter.some((re) => re.test(t))) t += sep;
  return t;
}

/**
 * The text while typing a date: digits and "/" only, at most 10, a "/" after the day and month.
 * A "/" typed where one was just put in is that one, so "17/12/2026" typed in full stays itself.
 */
export function typeDayText(previous: string, typed: string): string {
  return typeGroups(previous, typed, "/", 3, 10, [/^\d{2}$/, /^\d{1,2}\/\d{2}$/]);
}

/** What Tab does to a half-typed date: a day gets this month, day and month this year. */
export function completeDayText(text: string, now: Date = new Date()): string {
  const t = text.trim();
  if (/^\d{1,2}\/?$/.test(t)) return `${pad(Number(t.replace("/", "")))}/${pad(now.getMonth() + 1)}/`;
  const dm = /^(\d{1,2})\/(\d{1,2})\/?$/.exec(t);
  if (dm) return `${pad(Number(dm[1]))}/${pad(Number(dm[2]))}/${now.getFullYear()}`;
  return t;
}

/** A typed month ("12/2026", "1/2026", "2026-12") as "yyyy-MM" between 2000 and 2100; else null. */
export function parseMonthText(text: string): string | null {
  const t = text.trim();
  const iso = /^(\d{4})-(\d{1,2})$/.exec(t);
  const typed = /^(\d{1,2})[/-](\d{4})$/.exec(t);
  const [y, m] = iso ? [Number(iso[1]), Number(iso[2])] : typed ? [Number(typed[2]), Number(typed[1])] : [NaN, NaN];
  if (!Number.isInteger(y) || !Number.isInteger(m) || m < 1 || m > 12 || y < 2000 || y > 2100) return null;
  return `${y}-${pad(m)}`;
}

/** A stored month as it is typed, "MM/yyyy"; "" for none. */
export function showMonthText(month: string): string {
  const m = /^(\d{4})-(\d{2})$/.exec(month);
  return m ? `${m[2]}/${m[1]}` : "";
}

/** The text while typing a month: digits and "/", at most 7, a "/" after the month. */
export function typeMonthText(previous: string, typed: string): string {
  return typeGroups(previous, typed, "/", 2, 7, [/^\d{2}$/]);
}

/** A typed time ("13:45", "1345", "7:05", "7") as "HH:mm" on the 24-hour clock; else null. */
export function parseTimeText(text: string): string | null {
  const t = text.trim();
  const m = /^(\d{1,2})(?::?(\d{2}))?$/.exec(t);
  if (!m) return null;
  const h = Number(m[1]);
  const min = m[2] === undefined ? 0 : Number(m[2]);
  if (h > 23 || min > 59) return null;
  return `${pad(h)}:${pad(min)}`;
}

/** The text while typing a time: digits and ":", at most 5, a ":" after the hour. */
export function typeTimeText(previous: string, typed: string): string {
  return typeGroups(previous, typed, ":", 2, 5, [/^\d{2}$/]);
}
