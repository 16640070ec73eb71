import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

async function freshUiStore() {
  vi.resetModules();
  return (await import("./ui-store")).useUiStore;
}
async function freshNotificationStore() {
  vi.resetModules();
  return (await import("./notification-store")).useNotificationStore;
}

describe("persisted store format", () => {
  it("writes {state, version 0} with only the persisted fields", async () => {
    const store = await freshUiStore();
    store.getState().setTheme("dark");
    store.getState().setSidebarOpen(false);
    expect(JSON.parse(localStorage.getItem("ui-storage")!)).toEqual({
      state: { theme: "dark", sidebarCollapsed: false },
      version: 0,
    });
  });

  it("lays stored fields over the defaults at start; sidebarOpen is open again", async () => {
    localStorage.setItem(
      "ui-storage",
      JSON.stringify({ state: { theme: "light", sidebarCollapsed: true, sidebarOpen: false }, version: 0 }),
    );
    const s = (await freshUiStore()).getState();
    expect([s.theme, s.sidebarCollapsed, s.sidebarOpen]).toEqual(["light", true, true]);
  });

  it.each([
    ["another version", JSON.stringify({ state: { theme: "dark" }, version: 3 })],
    ["unreadable JSON", "{theme"],
  ])("ignores %s", async (_, entry) => {
    const err = vi.spyOn(console, "error").mockImplementation(() => {});
    localStorage.setItem("ui-storage", entry);
    expect((await freshUiStore()).getState().theme).toBe("system");
    err.mockRestore();
  });
});

describe("notification store", () => {
  const T0 = new Date(2025, 2, 7, 10, 0, 0);
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(T0);
  });
  afterEach(() => vi.useRealTimers());

  const nota = (type: string, notaId = "n-1") => ({
    type,
    title: "Nota",
    message: "Nota baru",
    metadata: { userId: "u1", username: "budi", notaId, noNota: "NT-001" },
  });

  it("drops a repeat for the same record within 30 s and keeps it after", async () => {
    const store = await freshNotificationStore();
    store.getState().addNotification(nota("nota:created"));
    vi.setSystemTime(T0.getTime() + 10_000);
    store.getState().addNotification(nota("nota:created"));
    expect(store.getState().notifications).toHaveLength(1);
    vi.setSystemTime(T0.getTime() + 40_000);
    store.getState().addNotification(nota("nota:created"));
    expect(store.getState().notifications).toHaveLength(2);
  });

  it("two windows share one list: the second window's repeat of the same event is dropped", async () => {
    const main = await freshNotificationStore();
    const other = await freshNotificationStore();
    other.getState().addNotification(nota("nota:approved"));
    vi.setSystemTime(T0.getTime() + 50);
    main.getState().addNotification(nota("nota:approved"));
    main.getState().addNotification(nota("nota:created"));
    expect(main.getState().notifications.map((n) => n.type)).toEqual(["nota:created", "nota:approved"]);
    // The other window follows the stored list when told it changed.
    window.dispatchEvent(new StorageEvent("storage", { key: "notification-storage" }));
    await vi.waitFor(() => expect(other.getState().notifications).toHaveLength(2));
  });

  it("keeps different types, other records and types without a record", async () => {
    const store = await freshNotificationStore();
    const add = store.getState().addNotification;
    add(nota("nota:created"));
    add(nota("nota:approval_needed"));
    add(nota("nota:created", "n-2"));
    add({ type: "kas:updated", title: "Kas", message: "x", metadata: {} });
    add({ type: "kas:updated", title: "Kas", message: "x", metadata: {} });
    add({ type: "reflas:created", title: "R", message: "x", metadata: { noReflas: "RF-1" } });
    add({ type: "reflas:created", title: "R", message: "x", metadata: { noReflas: "RF-1" } });
    expect(store.getState().notifications.map((n) => n.type)).toEqual([
      "reflas:created",
      "kas:updated",
      "kas:updated",
      "nota:created",
      "nota:approval_needed",
      "nota:created",
    ]);
    const first = store.getState().notifications[0]!;
    expect(first.isRead).toBe(false);
    expect(first.id).toMatch(/^\d+-[0-9a-z]{1,9}$/);
    expect(first.createdAt).toBe(new Date(T0).toISOString());
  });

  it("counts and lists only today's, and drops older ones at the next addition", async () => {
    const store = await freshNotificationStore();
    store.getState().addNotification(nota("nota:created", "a"));
    store.getState().addNotification(nota("nota:rejected", "b"));
    store.getState().markAsRead(store.getState().notifications[0]!.id);
    expect(store.getState().getUnreadCount()).toBe(1);
    store.getState().setFilter("read");
    expect(store.getState().getFilteredNotifications().map((n) => n.type)).toEqual(["nota:rejected"]);

    vi.setSystemTime(new Date(2025, 2, 8, 0, 0, 5)); // after midnight
    expect(store.getState().getUnreadCount()).toBe(0);
    expect(store.getState().getFilteredNotifications()).toEqual([]);
    expect(store.getState().notifications).toHaveLength(2); // no write until the next change

    store.getState().setFilter("all");
    store.getState().addNotification(nota("nota:approved", "c"));
    expect(store.getState().notifications.map((n) => n.type)).toEqual(["nota:approved"]);
    const saved = JSON.parse(localStorage.getItem("notification-storage")!);
    expect(saved.version).toBe(0);
    expect(saved.state.notifications).toHaveLength(1);
    expect(saved.state.filter).toBe("all");
  });

  it("cleans up yesterday's entries on demand", async () => {
    const store = await freshNotificationStore();
    store.getState().addNotification(nota("nota:created"));
    vi.setSystemTime(new Date(2025, 2, 8, 9, 0, 0));
    store.getState().cleanupOldNotifications();
    expect(store.getState().notifications).toEqual([]);
  });
});

describe("saved list filters", () => {
  it("reads nota filters back, leaving out a printed filter that is not true or false", async () => {
    const { loadNotaFilters } = await import("./saved-filters");
    localStorage.setItem(
      "nota-filters",
      JSON.stringify({
        search: "",
        statusFilter: "pending",
        printedFilter: "ya",
        tanggalFrom: "2025-01-01T00:00:00.000Z",
      }),
    );
    const f = loadNotaFilters();
    expect(f.printedFilter).toBeUndefined();
    expect(f.statusFilter).toBe("pending");
    expect(f.search).toBe("");
    expect(f.tanggalFrom?.toISOString()).toBe("2025-01-01T00:00:00.000Z");
    expect(f.tanggalTo).toBeInstanceOf(Date);
  });

  it.each([
    ["kept choices come back", { search: "NT-7", statusFilter: "lunas", supplierFilter: "s1", printedFilter: true }, { search: "NT-7", statusFilter: "lunas", supplierFilter: "s1", printedFilter: true }],
    ["foreign types are dropped", { search: 7, statusFilter: { x: 1 }, supplierFilter: 3, printedFilter: "true" }, { search: "", statusFilter: undefined, supplierFilter: undefined, printedFilter: undefined }],
    ["over-long texts are dropped", { search: "x".repeat(201), supplierFilter: "s".repeat(201) }, { search: "", supplierFilter: undefined }],
  ])("nota filters: %s", async (_name, stored, expected) => {
    const { loadNotaFilters } = await import("./saved-filters");
    localStorage.setItem("nota-filters", JSON.stringify(stored));
    expect(loadNotaFilters()).toMatchObject(expected);
  });

  it.each([
    ["no entry", null],
    ["an unreadable entry", "{oops"],
    ["unreadable dates", JSON.stringify({ tanggalFrom: "kemarin", tanggalTo: {} })],
  ])("nota filters from %s start with this month up to now", async (_name, text) => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2025, 2, 20, 14, 0, 0));
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { loadNotaFilters } = await import("./saved-filters");
    if (text !== null) localStorage.setItem("nota-filters", text);
    const f = loadNotaFilters();
    expect(f.tanggalFrom).toEqual(new Date(2025, 2, 1, 0, 0, 0));
    expect(f.tanggalTo).toEqual(new Date(2025, 2, 20, 14, 0, 0));
    vi.useRealTimers();
  });

  it("presets reflas filters over the defaults and logs an unreadable entry", async () => {
    const { loadReflasFilters, presetReflasFilters } = await import("./saved-filters");
    presetReflasFilters({ search: "RF-0042", tanggalFrom: "2025-02-01", tanggalTo: "2025-02-01" });
    expect(loadReflasFilters()).toMatchObject({ search: "RF-0042", supirFilter: "", tanggalFrom: "2025-02-01" });
    const err = vi.spyOn(console, "error").mockImplementation(() => {});
    localStorage.setItem("reflas-filters", "{oops");
    expect(loadReflasFilters().search).toBe("");
    expect(err).toHaveBeenCalledWith("Error loading reflas filters from localStorage:", expect.anything());
    err.mockRestore();
  });

  it("writes every change back, and a reset removes the entry for good", async () => {
    const { useNotaFilters } = await import("./saved-filters");
    const { result, rerender } = renderHook(() => useNotaFilters());
    act(() => result.current.setSearch("NT-0007"));
    expect(JSON.parse(localStorage.getItem("nota-filters")!)).toMatchObject({ search: "NT-0007" });
    act(() => result.current.resetFilters());
    rerender();
    expect(localStorage.getItem("nota-filters")).toBeNull();
    expect(result.current.filters.search).toBe("");
  });
});

describe("a master-data list's saved filters", () => {
  const DEFAULTS = { search: "", isActive: undefined as boolean | undefined };

  it.each([
    ["kept values come back", { search: "budi", isActive: false }, { search: "budi", isActive: false }],
    ["unknown keys and foreign types are dropped", { search: 7, isActive: "true", extra: "x" }, { search: "", isActive: undefined }],
    ["an over-long text is dropped", { search: "x".repeat(201) }, { search: "", isActive: undefined }],
  ])("%s", async (_name, stored, expected) => {
    const { readListFilters } = await import("./saved-filters");
    expect(readListFilters(stored as Record<string, unknown>, DEFAULTS)).toEqual(expected);
  });

  it("survive a new visit, and reset clears them", async () => {
    const { useListFilters } = await import("./saved-filters");
    localStorage.setItem("list-filters:suppliers-test", "{not json");
    vi.spyOn(console, "error").mockImplementation(() => {});
    const first = renderHook(() => useListFilters("suppliers-test", DEFAULTS));
    expect(first.result.current.filters).toEqual(DEFAULTS);
    act(() => first.result.current.setFilters({ search: "siti", isActive: true }));
    first.unmount();
    const again = renderHook(() => useListFilters("suppliers-test", DEFAULTS));
    expect(again.result.current.filters).toEqual({ search: "siti", isActive: true });
    act(() => again.result.current.resetFilters());
    expect(again.result.current.filters).toEqual(DEFAULTS);
  });
});
