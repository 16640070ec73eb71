import { describe, expect, it } from "vitest";
import { noticeFor, type Viewer } from "./realtime-notices";

const me = "u-me";
const other = "u-other";
const viewer = (over: Partial<Viewer> = {}): Viewer => ({ userId: me, canApprove: false, isOwn: () => false, ...over });

interface Row {
  name: string;
  type: string;
  data: Record<string, unknown>;
  viewer?: Partial<Viewer>;
  /** [type, title, message, actionUrl] of each record */
  records: [string, string, string, string][];
  toast: [kind: string, text: string, description: string | undefined, key: string] | null;
  refresh?: unknown[];
}

const nota = { nota_id: "n1", no_nota: "NT-1" };
const reflas = { reflas_id: "r1", no_reflas: "RF-1", supplier_name: "Budi", user_id: other, username: "sari" };

const ROWS: Row[] = [
  { name: "cash total refreshes the cash reads only", type: "kas:total_sisa_updated", data: { total_sisa: 5 }, records: [], toast: null, refresh: [["kas"]] },
  {
    name: "a new delivery",
    type: "reflas:created",
    data: reflas,
    records: [["reflas:created", "Reflas Baru", "sari input reflas RF-1 supplier Budi", "/reflas"]],
    toast: ["success", "Reflas baru: RF-1", "Supplier: Budi", "reflas:r1"],
  },
  {
    name: "a new delivery with blank names takes the defaults",
    type: "reflas:created",
    data: { reflas_id: "r1", no_reflas: "", supplier_name: null, username: 5 },
    records: [["reflas:created", "Reflas Baru", "Unknown input reflas N/A supplier Unknown Relasi", "/reflas"]],
    toast: ["success", "Reflas baru: N/A", "Supplier: Unknown Relasi", "reflas:r1"],
  },
  { name: "my own new delivery", type: "reflas:created", data: reflas, viewer: { isOwn: (t, id) => t === "reflas_created" && id === "r1" }, records: [], toast: null },
  { name: "a delivery edit", type: "reflas:updated", data: reflas, records: [], toast: ["info", "Reflas RF-1 telah diupdate", undefined, "reflas:updated:r1"] },
  { name: "my own delivery edit", type: "reflas:updated", data: reflas, viewer: { isOwn: (t) => t === "reflas_updated" }, records: [], toast: null },
  {
    name: "a delivery status, never own",
    type: "reflas:status_changed",
    data: { ...reflas, new_status: "locked" },
    viewer: { isOwn: () => true },
    records: [],
    toast: ["info", "Status reflas RF-1 berubah menjadi locked", undefined, "reflas:status:r1:locked"],
  },
  {
    name: "a new nota, seen by someone who cannot approve",
    type: "nota:created",
    data: { ...nota, user_id: other, username: "sari" },
    records: [["nota:created", "Nota Baru", "sari buat nota NT-1", "/nota/approval?notaId=n1"]],
    toast: ["success", "Nota baru: NT-1", undefined, "nota:created:n1"],
  },
  {
    name: "a new nota, seen by an approver",
    type: "nota:created",
    data: { notaId: "n1", noNota: "NT-1", userId: other, username: "sari" },
    viewer: { canApprove: true },
    records: [
      ["nota:created", "Nota Baru", "sari buat nota NT-1", "/nota/approval?notaId=n1"],
      ["nota:approval_needed", "Nota Perlu Approval", "Ada nota yang perlu di-approval NT-1 silahkan cek", "/nota/approval"],
    ],
    toast: ["success", "Nota baru: NT-1", "Perlu approval", "nota:created:n1"],
  },
  { name: "my own new nota", type: "nota:created", data: nota, viewer: { isOwn: (t) => t === "nota_created" }, records: [], toast: null },
  {
    name: "a rejection by another user",
    type: "nota:rejected",
    data: { ...nota, rejected_by: other, rejector_username: "sari" },
    records: [["nota:rejected", "Nota Ditolak", "Nota NT-1 telah ditolak oleh sari", "/nota"]],
    toast: ["info", "Nota NT-1 ditolak oleh sari", undefined, "nota:rejected:n1"],
  },
  { name: "my rejection in another window", type: "nota:rejected", data: { ...nota, rejected_by: me }, records: [], toast: null },
  { name: "my rejection in this window", type: "nota:rejected", data: { ...nota, rejected_by: other }, viewer: { isOwn: (t) => t === "nota_rejected" }, records: [], toast: null },
  {
    name: "an approval by another user",
    type: "nota:approved",
    data: { ...nota, approved_by: other, approver_username: "sari" },
    records: [["nota:approved", "Nota Di-approve", "Nota NT-1 telah di-approve oleh sari", "/nota"]],
    toast: ["info", "Nota NT-1 di-approve oleh sari", undefined, "nota:approved:n1"],
  },
  { name: "my approval in another window", type: "nota:approved", data: { ...nota, approved_by: me, approver_username: "me" }, records: [], toast: null },
  {
    name: "a payment with its amount",
    type: "nota:payment_added",
    data: { ...nota, jumlah_bayar: 1_500_000 },
    records: [],
    toast: ["info", "Pembayaran baru untuk nota NT-1", "Jumlah: Rp1.500.000", "nota:payment:n1"],
  },
  { name: "a payment without an amount", type: "nota:payment_added", data: { ...nota, jumlah_bayar: null }, records: [], toast: ["info", "Pembayaran baru untuk nota NT-1", undefined, "nota:payment:n1"] },
  { name: "my own payment", type: "nota:payment_added", data: nota, viewer: { isOwn: (t) => t === "payment_added" }, records: [], toast: null },
  {
    name: "a revision asked by another user",
    type: "nota:status_changed",
    data: { ...nota, old_status: "validasi_1", new_status: "draft", changed_by: other, username: "sari" },
    records: [["nota:revision", "Nota Perlu Revisi", "Nota NT-1 perlu direvisi oleh sari", "/nota"]],
    toast: ["info", "Nota NT-1 perlu direvisi", undefined, "nota:revision:n1"],
  },
  { name: "a revision I asked", type: "nota:status_changed", data: { ...nota, old_status: "validasi_1", new_status: "draft", changed_by: me }, records: [], toast: null },
  { name: "draft to draft", type: "nota:status_changed", data: { ...nota, old_status: "draft", new_status: "draft", changed_by: other }, records: [], toast: null },
  { name: "another status change", type: "nota:status_changed", data: { ...nota, old_status: "validasi_1", new_status: "ditolak", changed_by: other }, records: [], toast: null },
  { name: "a lock tells nothing", type: "reflas:locked", data: reflas, records: [], toast: null },
  { name: "presence tells nothing", type: "user:online", data: { user_id: other }, records: [], toast: null },
];

describe("what a live message tells the user", () => {
  it.each(ROWS)("$name", (row) => {
    const n = noticeFor({ type: row.type, data: row.data }, viewer(row.viewer));
    const records = (n?.records ?? []).map((r) => [r.type, r.title, r.message, r.actionUrl]);
    const toast = n?.toast ? [n.toast.kind, n.toast.text, n.toast.description, n.toast.key] : null;
    expect({ records, toast, refresh: n?.refresh ?? [] }).toEqual({ records: row.records, toast: row.toast, refresh: row.refresh ?? [] });
  });

  it("a message without an id is never taken for the user's own", () => {
    const n = noticeFor({ type: "nota:created", data: { no_nota: "NT-9" } }, viewer({ isOwn: () => true }));
    expect(n?.toast?.text).toBe("Nota baru: NT-9");
  });

  it("records carry who and what for the notification list", () => {
    const n = noticeFor({ type: "nota:approved", data: { ...nota, approved_by: other, approver_username: "sari" } }, viewer());
    expect(n?.records[0]?.metadata).toEqual({ userId: other, username: "sari", notaId: "n1", noNota: "NT-1" });
    const r = noticeFor({ type: "reflas:created", data: reflas }, viewer());
    expect(r?.records[0]?.metadata).toEqual({ userId: other, username: "sari", reflasId: "r1", noReflas: "RF-1", supplierName: "Budi" });
  });
});
