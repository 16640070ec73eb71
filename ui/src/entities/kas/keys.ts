// The query keys of the cash book's reads: a payment or a capital movement refreshes them.

export const kasKeys = {
  all: ["kas"] as const,
  alokasiModalHistory: ["alokasi-modal-history"] as const,
};
