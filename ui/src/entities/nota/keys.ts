// The query keys of the nota reads, for every screen that reads or refreshes them. Every list
// sits under `notaKeys.lists` (so invalidating it refreshes the approval lists too); one nota
// and what hangs off it sit under `notaKeys.one`.

export const notaKeys = {
  lists: ["notas"] as const,
  list: (params: object) => ["notas", params] as const,
  approval: ["notas", "approval"] as const,
  approvalPage: (page: number, filters: { supplierId?: string; tanggalFrom?: string; tanggalTo?: string }) =>
    ["notas", "approval", page, filters.supplierId, filters.tanggalFrom, filters.tanggalTo] as const,
  /** Whether any nota waits for approval (the menu's mark). */
  approvalPending: ["notas", "approval", "exists"] as const,
  one: (notaId: string) => ["nota", notaId] as const,
  koreksiHistory: (notaId: string) => ["nota", notaId, "koreksi-history"] as const,
  /** The nota as the verification window reads it. */
  forVerification: (notaId: string) => ["nota-standalone-verifikasi", notaId] as const,
};

/** What a decision on one nota changes: every list, the approval lists and mark, the nota itself. */
export const notaDecisionKeys = (notaId: string) => [notaKeys.lists, notaKeys.approval, notaKeys.approvalPending, notaKeys.one(notaId)] as const;
