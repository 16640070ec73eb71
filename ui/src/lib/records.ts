// How records are stamped for the save commands, and how a read's answer becomes its rows.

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

/**
 * The rows of a list read. The back end answers an array; anything else reads as no rows. The
 * one place where an answer becomes a record type: the entity that reads it names the type.
 */
export function asList<T>(answer: unknown): T[] {
  return Array.isArray(answer) ? (answer as T[]) : [];
}

/** The first row of a lookup by id; an empty answer is the entity's "not found". */
export function firstOrFail<T>(answer: unknown, entity: string): T {
  const first = asList<T>(answer)[0];
  if (first === undefined) throw new Error(`${entity} not found`);
  return first;
}
