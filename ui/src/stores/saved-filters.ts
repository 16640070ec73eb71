import { format, startOfMonth } from "date-fns";
import { useCallback, useEffect, useRef, useState } from "react";

// The filter bars of the two busiest lists remember their last state across restarts.

export const REFLAS_FILTERS_KEY = "reflas-filters";
export const NOTA_FILTERS_KEY = "nota-filters";

export interface ReflasFilters {
  search: string;
  statusFilter?: string;
  millFilter?: string;
  ptFilter?: string;
  supplierFilter?: string;
  isRekonsiliasiFilter?: string;
  paidByMillFilter?: string;
  paidToSupplierFilter?: string;
  hasFotoFilter?: string;
  supirFilter: string;
  /** "yyyy-MM-dd" */
  tanggalFrom: string;
  /** "yyyy-MM-dd" */
  tanggalTo: string;
}

export interface NotaFilters {
  search: string;
  statusFilter?: string;
  supplierFilter?: string;
  printedFilter?: boolean;
  /** Cleared by the user until the next start, which brings the default back. */
  tanggalFrom?: Date;
  tanggalTo?: Date;
}

export function defaultReflasFilters(now: Date = new Date()): ReflasFilters {
  return {
    search: "",
    supirFilter: "",
    tanggalFrom: format(startOfMonth(now), "yyyy-MM-dd"),
    tanggalTo: format(now, "yyyy-MM-dd"),
  };
}

export function defaultNotaFilters(now: Date = new Date()): NotaFilters {
  return { search: "", tanggalFrom: startOfMonth(now), tanggalTo: now };
}

// A stored choice is an id or a status value: a short text, nothing else.
const choice = (v: unknown): string | undefined => (typeof v === "string" && v !== "" && v.length <= 200 ? v : undefined);

function readEntry(key: string, label: string): Record<string, unknown> | null {
  try {
    const text = localStorage.getItem(key);
    if (!text) return null;
    const value: unknown = JSON.parse(text);
    return typeof value === "object" && value !== null && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : null;
  } catch (error) {
    console.error(`Error loading ${label} filters from localStorage:`, error);
    return null;
  }
}

function writeEntry(key: string, label: string, value: unknown): void {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch (error) {
    console.error(`Error saving ${label} filters to localStorage:`, error);
  }
}

function clearEntry(key: string, label: string): void {
  try {
    localStorage.removeItem(key);
  } catch (error) {
    console.error(`Error clearing ${label} filters from localStorage:`, error);
  }
}

export function loadReflasFilters(): ReflasFilters {
  const stored = readEntry(REFLAS_FILTERS_KEY, "reflas");
  return { ...defaultReflasFilters(), ...(stored as Partial<ReflasFilters> | null) };
}

function readDate(value: unknown, fallback: Date | undefined): Date | undefined {
  if (typeof value !== "string" && typeof value !== "number") return fallback;
  const d = new Date(value);
  return Number.isNaN(d.getTime()) ? fallback : d;
}

export function loadNotaFilters(): NotaFilters {
  const defaults = defaultNotaFilters();
  const stored = readEntry(NOTA_FILTERS_KEY, "nota");
  if (!stored) return defaults;
  const out: NotaFilters = { ...defaults };
  if (typeof stored.search === "string" && stored.search.length <= 200) out.search = stored.search;
  out.statusFilter = choice(stored.statusFilter);
  out.supplierFilter = choice(stored.supplierFilter);
  out.printedFilter = stored.printedFilter === true || stored.printedFilter === false ? stored.printedFilter : undefined;
  out.tanggalFrom = readDate(stored.tanggalFrom, defaults.tanggalFrom);
  out.tanggalTo = readDate(stored.tanggalTo, defaults.tanggalTo);
  return out;
}

/** Lets another screen open the reflas list on given filters: written before navigating there. */
export function presetReflasFilters(fields: Partial<ReflasFilters>): void {
  writeEntry(REFLAS_FILTERS_KEY, "reflas", { ...defaultReflasFilters(), ...fields });
}

// How one list's filters are kept. One constant per list, so the hook's effects depend on
// nothing that changes between renders.
interface FilterEntry<F> {
  load: () => F;
  defaults: () => F;
  save: (f: F) => void;
  clear: () => void;
}

function useSavedFilters<F extends object>(entry: FilterEntry<F>) {
  const [filters, setState] = useState<F>(entry.load);
  const resetting = useRef(false);
  useEffect(() => {
    if (resetting.current) {
      resetting.current = false;
      return;
    }
    entry.save(filters);
  }, [entry, filters]);
  const setFilters = useCallback((partial: Partial<F>) => setState((f) => ({ ...f, ...partial })), []);
  const resetFilters = useCallback(() => {
    resetting.current = true;
    entry.clear();
    setState(entry.defaults());
  }, [entry]);
  return { filters, setFilters, resetFilters };
}

function setter<F, K extends keyof F>(setFilters: (p: Partial<F>) => void, key: K) {
  return (value: F[K]) => setFilters({ [key]: value } as unknown as Partial<F>);
}

const REFLAS_ENTRY: FilterEntry<ReflasFilters> = {
  load: loadReflasFilters,
  defaults: defaultReflasFilters,
  save: (f) => writeEntry(REFLAS_FILTERS_KEY, "reflas", f),
  clear: () => clearEntry(REFLAS_FILTERS_KEY, "reflas"),
};

export function useReflasFilters() {
  const { filters, setFilters, resetFilters } = useSavedFilters(REFLAS_ENTRY);
  return {
    filters,
    setFilters,
    resetFilters,
    setSearch: setter(setFilters, "search"),
    setStatusFilter: setter(setFilters, "statusFilter"),
    setMillFilter: setter(setFilters, "millFilter"),
    setPtFilter: setter(setFilters, "ptFilter"),
    setSupplierFilter: setter(setFilters, "supplierFilter"),
    setIsRekonsiliasiFilter: setter(setFilters, "isRekonsiliasiFilter"),
    setPaidByMillFilter: setter(setFilters, "paidByMillFilter"),
    setPaidToSupplierFilter: setter(setFilters, "paidToSupplierFilter"),
    setHasFotoFilter: setter(setFilters, "hasFotoFilter"),
    setSupirFilter: setter(setFilters, "supirFilter"),
    setTanggalFrom: setter(setFilters, "tanggalFrom"),
    setTanggalTo: setter(setFilters, "tanggalTo"),
  };
}

const NOTA_ENTRY: FilterEntry<NotaFilters> = {
  load: loadNotaFilters,
  defaults: defaultNotaFilters,
  save: (f) =>
    writeEntry(NOTA_FILTERS_KEY, "nota", {
      ...f,
      tanggalFrom: f.tanggalFrom?.toISOString(),
      tanggalTo: f.tanggalTo?.toISOString(),
    }),
  clear: () => clearEntry(NOTA_FILTERS_KEY, "nota"),
};

export function useNotaFilters() {
  const { filters, setFilters, resetFilters } = useSavedFilters(NOTA_ENTRY);
  return {
    filters,
    setFilters,
    resetFilters,
    setSearch: setter(setFilters, "search"),
    setStatusFilter: setter(setFilters, "statusFilter"),
    setSupplierFilter: setter(setFilters, "supplierFilter"),
    setPrintedFilter: setter(setFilters, "printedFilter"),
    setTanggalFrom: setter(setFilters, "tanggalFrom"),
    setTanggalTo: setter(setFilters, "tanggalTo"),
  };
}

// ---- the filter bars of the master-data lists --------------------------------------------

/** Filter values a list keeps: texts, flags, or nothing chosen. */
export type ListFilterValues = Record<string, string | boolean | undefined>;

/**
 * What may be read back for `defaults`: only keys it knows; a key whose default is a text holds
 * a text (empty for none), a key whose default is left out holds a flag.
 */
export function readListFilters<F extends ListFilterValues>(stored: Record<string, unknown> | null, defaults: F): F {
  const out: ListFilterValues = { ...defaults };
  if (!stored) return out as F;
  for (const key of Object.keys(defaults)) {
    const v = stored[key];
    if (typeof defaults[key] === "string" ? typeof v === "string" && v.length <= 200 : typeof v === "boolean") out[key] = v as string | boolean;
  }
  return out as F;
}

const listEntries = new Map<string, FilterEntry<ListFilterValues>>();

function listEntry<F extends ListFilterValues>(key: string, defaults: F): FilterEntry<F> {
  let entry = listEntries.get(key);
  if (!entry) {
    const storageKey = `list-filters:${key}`;
    entry = {
      load: () => readListFilters(readEntry(storageKey, key), defaults),
      defaults: () => ({ ...defaults }),
      save: (f) => writeEntry(storageKey, key, f),
      clear: () => clearEntry(storageKey, key),
    };
    listEntries.set(key, entry);
  }
  return entry as unknown as FilterEntry<F>;
}

/** A list's filters, kept across visits and restarts under `key`; `defaults` must be a constant. */
export function useListFilters<F extends ListFilterValues>(key: string, defaults: F) {
  return useSavedFilters(listEntry(key, defaults));
}
