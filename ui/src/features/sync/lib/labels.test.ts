import { describe, expect, it } from "vitest";
import {
  allSynced,
  canSync,
  clearQueueWarning,
  conflictReason,
  entityText,
  operationBadge,
  operationLabel,
  readConflict,
  readStatusReport,
  retryText,
  shortRecordId,
  statusBadge,
  syncResultText,
  tableLabel,
} from "./labels";

describe("labels of what the queue stores", () => {
  it.each([
    ["notas", "Nota"],
    ["nota", "Nota"],
    ["berita_acaras", "Berita Acara"],
    ["kredits", "Kredit"],
    ["pembayarans", "Pembayaran"],
    ["mills", "Mill"],
    ["harga_tbs", "Harga TBS"],
    ["suppliers", "Relasi"],
    ["reflas", "Reflas"],
    ["tabel_baru", "tabel_baru"],
    ["constructor", "constructor"],
    ["", ""],
  ])("table %j is %j", (table, label) => expect(tableLabel(table)).toBe(label));

  it.each([
    ["INSERT", "Buat"],
    ["UPDATE", "Update"],
    ["DELETE", "Hapus"],
    ["create", "Buat"],
    ["delete", "Hapus"],
    ["UPSERT", "UPSERT"],
  ])("operation %j is %j", (op, label) => expect(operationLabel(op)).toBe(label));

  it.each([
    ["pending", "pending", "Menunggu"],
    ["syncing", "syncing", "Menyinkronkan"],
    ["failed", "failed", "Gagal"],
    ["completed", "synced", "Tersinkronisasi"],
    ["conflict", "conflict", "Konflik"],
    ["aneh", "other", "aneh"],
  ])("status %j has the %s badge %j", (status, tone, text) => expect(statusBadge(status)).toEqual({ tone, text }));
});

describe("the badge of an open queue row", () => {
  it.each([
    [{ status: "pending", otherUser: false, givenUp: false }, "pending", "Menunggu"],
    [{ status: "pending", otherUser: true, givenUp: false }, "pending", "Menunggu login pemiliknya"],
    [{ status: "failed", otherUser: false, givenUp: false }, "failed", "Gagal"],
    [{ status: "failed", otherUser: false, givenUp: true }, "failed", "Gagal, tidak dicoba otomatis lagi"],
    [{ status: "failed", otherUser: true, givenUp: true }, "pending", "Menunggu login pemiliknya"],
  ])("%j has the %s badge %j", (op, tone, text) => expect(operationBadge(op)).toEqual({ tone, text }));
});

describe("texts of the tables", () => {
  it.each([
    ["api_conflict:Record already exists", "Record already exists"],
    ["api_conflict:", ""],
    ["version_mismatch", "version_mismatch"],
    ["", "Unknown conflict"],
  ])("the reason of %j is %j", (type, reason) => expect(conflictReason(type)).toBe(reason));

  it.each([
    ["0123456789abcdef", "01234567..."],
    ["abc", "abc..."],
    ["", "N/A"],
  ])("record id %j shows %j", (id, text) => expect(shortRecordId(id)).toBe(text));

  it("names an entity by its table and its short id", () => {
    expect(entityText("notas", "a1b2c3d4e5f6")).toBe("Nota (a1b2c3d4...)");
  });

  it.each([
    [0, ""],
    [2, "2x"],
  ])("retry %d shows %j", (n, text) => expect(retryText(n)).toBe(text));

  it.each([
    [{ success: true, syncedCount: 3, failedCount: 0 }, "Sync berhasil: 3 data tersinkronisasi"],
    [{ success: true, syncedCount: 3, failedCount: 2 }, "Sync berhasil: 3 data tersinkronisasi, 2 gagal"],
    [
      { success: true, syncedCount: 1, failedCount: 0, conflictCount: 2 },
      "Sync berhasil: 1 data tersinkronisasi, 2 konflik (lihat daftar konflik)",
    ],
    [{ success: true, message: "Sync triggered successfully" }, "Sync triggered successfully"],
    [null, "Sync selesai"],
  ])("a trigger answer %j toasts %j", (answer, text) => expect(syncResultText(answer)).toBe(text));

  it.each([
    [{ pending: 3, failed: 1, syncing: 0 }, ["4 perubahan yang belum terkirim ke server akan hilang."]],
    [{ pending: 0, failed: 0, syncing: 0 }, ["Tidak ada perubahan yang belum terkirim ke server."]],
    [
      { pending: 1, failed: 0, syncing: 2 },
      ["1 perubahan yang belum terkirim ke server akan hilang.", "2 perubahan yang sedang dikirim tidak ikut dihapus."],
    ],
    [
      { pending: 3, failed: 1, syncing: 0, others: 2 },
      ["2 perubahan yang belum terkirim ke server akan hilang.", "2 perubahan milik pengguna lain tidak ikut dihapus."],
    ],
  ])("clearing %j warns %j", (counts, lines) => expect(clearQueueWarning(counts)).toEqual(lines));
});

describe("reading the answers", () => {
  it("takes a conflict's camelCase key before its stored snake_case one", () => {
    expect(readConflict({ id: 4, table_name: "notas", tableName: "mills", record_id: "r1", conflict_type: "x" }, 0)).toEqual({
      id: "4",
      tableName: "mills",
      recordId: "r1",
      conflictType: "x",
      localUpdated: "",
    });
  });

  it("reads a report with missing parts as zeros and empty texts", () => {
    const r = readStatusReport({ isOnline: true, operations: [{ id: "7", status: "pending" }] });
    expect(r).toMatchObject({ pendingOperations: 0, failedOperations: 0, conflictOperations: 0, lastSyncTime: null });
    expect(r.operations[0]).toMatchObject({ id: "7", entityType: "", retryCount: 0, error: "" });
  });

  const report = (isOnline: boolean, pendingOperations: number, failedOperations: number) =>
    readStatusReport({ isOnline, pendingOperations, failedOperations });
  it.each([
    [report(true, 1, 0), false, true, false],
    [report(true, 0, 2), false, true, false],
    [report(true, 0, 0), false, false, true],
    [report(false, 3, 0), false, false, false],
    [report(true, 1, 0), true, false, false],
  ])("%j with a run %j: sync button %j, all synchronised %j", (r, running, button, synced) => {
    expect(canSync(r, running)).toBe(button);
    expect(allSynced(r)).toBe(synced);
  });
});
