// How the screens build the records they hand to the save commands.

export function nowIso(): string {
  return new Date().toISOString();
}

export function newRecord<T extends object>(data: T): T & { id: string; createdAt: string; updatedAt: string } {
  const now = nowIso();
  return { ...data, id: crypto.randomUUID(), createdAt: now, updatedAt: now };
}

export function updatedRecord<T extends object>(id: string, data: T): T & { id: string; updatedAt: string } {
  return { ...data, id, updatedAt: nowIso() };
}

/** The first row of a lookup by id; an empty answer is the entity's "not found". */
export function firstOrFail<T>(answer: unknown, entity: string): T {
  if (Array.isArray(answer) && answer.length > 0) return answer[0] as T;
  throw new Error(`${entity} not found`);
}

export function asList<T>(answer: unknown): T[] {
  return Array.isArray(answer) ? (answer as T[]) : [];
}
