import { describe, expect, it } from "vitest";
import type { Nota } from "../api/types";
import { approvalFlags, canMarkCompleteRow, highlightedRows, revisionNotes, revisionRequestNote, rowLabel } from "./approval-rules";

const approver = { id: "u-approver", permissions: ["nota:approve", "nota:read"] };
const maker = { id: "u-maker", permissions: ["nota:approve", "nota:update"] };
const viewer = { id: "u-viewer", permissions: ["nota:read"] };

const item = (id: string, extra: Record<string, unknown> = {}) => ({ id, reflasId: `r-${id}`, ...extra });
const nota = (extra: Partial<Nota> = {}): Nota =>
  ({
    id: "n1",
    noNota: "NT/001",
    tanggalNota: "2026-12-01",
    supplierId: "s1",
    status: "draft",
    createdBy: "u-maker",
    approvalCount: 0,
    requiredApprovals: 2,
    items: [item("a"), item("b"), item("c")],
    approvals: [],
    revisions: [],
    ...extra,
  }) as Nota;

const open = { note: "cek baris 2", submittedAt: null, resolvedAt: null };

describe("approvalFlags", () => {
  it.each([
    ["an approver with all rows checked may approve", nota(), approver, 3, { canDecide: true, canApprove: true, allChecked: true, canReject: false }],
    ["two of three rows checked: not yet", nota(), approver, 2, { canApprove: true, allChecked: false }],
    ["a split item is one item: one check is enough", nota({ items: [item("a", { beratMasak: 10, beratMentah: 5 })] }), approver, 1, { allChecked: true }],
    ["the maker never decides", nota(), maker, 3, { isCreator: true, canDecide: false, canApprove: false, canMarkComplete: false }],
    ["the maker given as an object is still the maker", nota({ createdBy: { id: "u-maker", nama: "M" } }), maker, 3, { isCreator: true, canDecide: false }],
    ["without the approve right: view only", nota(), viewer, 3, { isApprover: false, canDecide: false, allChecked: true }],
    ["fully approved: no decision left, only marking it complete", nota({ approvalCount: 2, status: "validasi_1" }), approver, 3, { fullyApproved: true, canDecide: false, canMarkComplete: true }],
    ["fully approved and ready to pay: nothing", nota({ approvalCount: 2, status: "siap_bayar" }), approver, 3, { canDecide: false, canMarkComplete: false }],
    ["a missing required count is 2", nota({ approvalCount: 2, requiredApprovals: null }), approver, 3, { fullyApproved: true }],
    ["an open revision blocks approval and allows reject", nota({ revisions: [open] }), approver, 3, { openRevision: true, canApprove: false, canReject: true }],
    ["a submitted revision is closed", nota({ revisions: [{ ...open, submittedAt: "2026-12-02T01:00:00Z" }] }), approver, 3, { openRevision: false, canApprove: true }],
    ["a revision asked from this view counts as open", nota(), approver, 3, { openRevision: true, canApprove: false }, true],
    ["one approval of two does not complete the approval", nota({ approvalCount: 1, status: "validasi_1" }), approver, 0, { canMarkComplete: false }],
    ["three of three at validasi_2 may be marked complete", nota({ approvalCount: 3, requiredApprovals: 3, status: "validasi_2" }), approver, 0, { canMarkComplete: true }],
    ["mark complete not without an approval", nota({ approvalCount: 0 }), approver, 0, { canMarkComplete: false }],
    ["mark complete not at validasi_2", nota({ approvalCount: 1, requiredApprovals: 3, status: "validasi_2" }), approver, 0, { canMarkComplete: false }],
    ["the maker edits and removes items of a draft", nota(), maker, 0, { canEditItems: true, canRemoveItems: true }],
    ["one item cannot be removed", nota({ items: [item("a")] }), maker, 0, { canEditItems: true, canRemoveItems: false }],
    ["no editing past draft", nota({ status: "validasi_1" }), maker, 0, { canEditItems: false }],
    ["no editing without nota:update", nota(), { id: "u-maker", permissions: [] }, 0, { canEditItems: false }],
    ["no items: nothing to check", nota({ items: [] }), approver, 0, { allChecked: true }],
  ])("%s", (_name, n, user, checked, expected, requested = false) => {
    expect(approvalFlags(n, user, checked, requested)).toMatchObject(expected);
  });

  it("a revision step is what a rejection needs", () => {
    expect(approvalFlags(nota({ approvals: [{ status: "revision" }] }), approver, 0).hasRevisionStep).toBe(true);
    expect(approvalFlags(nota({ revisions: [open] }), approver, 0).hasRevisionStep).toBe(false);
  });
});

describe("the list row's Selesai", () => {
  it.each([
    [nota({ approvalCount: 1, status: "validasi_1" }), approver, false],
    [nota({ approvalCount: 2, status: "validasi_1" }), approver, true],
    [nota({ approvalCount: 2, status: "validasi_1" }), maker, false],
    [nota({ approvalCount: 2, status: "validasi_1" }), viewer, false],
    [nota({ approvalCount: 0 }), approver, false],
    [nota({ approvalCount: 1, status: "siap_bayar" }), approver, false],
  ])("%#", (n, user, expected) => expect(canMarkCompleteRow(n, user)).toBe(expected));
});

describe("revision notes", () => {
  it("open rounds first, then revision steps, blanks dropped, each once", () => {
    const n = nota({
      revisions: [open, { note: "done", submittedAt: "x" }, { note: "  " }],
      approvals: [{ status: "revision", catatan: "cek baris 2" }, { status: "revision", note: "Baris  3 salah" }, { status: "approved", catatan: "ok" }],
    });
    expect(revisionNotes(n)).toEqual(["cek baris 2", "Baris  3 salah"]);
    expect([...highlightedRows(revisionNotes(n))].sort()).toEqual([2, 3]);
  });

  it("the request note carries the marked row", () => {
    const label = rowLabel(2, "RF-002", "PKS-SMS");
    expect(label).toBe("Baris 2 - No Seri RF-002 (PKS-SMS)");
    expect(revisionRequestNote(" berat salah ", [label])).toBe("berat salah \n\nItem yang ditandai revisi:\n1. Baris 2 - No Seri RF-002 (PKS-SMS)");
    expect(revisionRequestNote("berat salah", [])).toBe("berat salah");
  });
});
