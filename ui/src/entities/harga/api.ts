import { invoke, type CommandName } from "@/shell";
import { fromCalendarDay, toCalendarDay } from "@/lib/calendar-day";
import { listFilters, paged, type Paged } from "@/lib/paging";
import { asList, newRecord, nowIso } from "@/lib/records";
import type { HargaInput, HargaListFilters, HargaRow } from "./types";

type ListCommand = Extract<CommandName, "get_harga_tbs" | "get_harga_brondolan" | "get_harga_berat_mentah">;

export interface HargaCommands {
  /** The table's query keys start here, so one save refreshes every read of that table. */
  key: string;
  list: ListCommand;
  save: Extract<CommandName, "save_harga_tbs" | "save_harga_brondolan" | "save_harga_berat_mentah">;
  /** Each delete command names its id under its own key. */
  remove: (id: string) => Promise<unknown>;
}

/** One service per price table; the three differ only in their commands. */
export function createHargaService(c: HargaCommands) {
  return {
    keys: {
      all: [c.key] as const,
      list: (f: HargaListFilters) => [c.key, "list", f] as const,
    },
    async list(f: HargaListFilters = {}): Promise<Paged<HargaRow>> {
      const filters = listFilters({ ...f });
      return paged<HargaRow>(await invoke(c.list, { filters }), f.page, f.limit);
    },
    create(data: HargaInput) {
      return invoke(c.save, { data: newRecord(data) });
    },
    // Exactly the row's fields: a server-side column such as the margin is never sent back.
    update(id: string, data: HargaInput, createdAt?: string) {
      const now = nowIso();
      return invoke(c.save, { data: { id, ...pick(data), createdAt: createdAt || now, updatedAt: now } });
    },
    remove: c.remove,
  };
}

function pick(d: HargaInput): HargaInput {
  return { millId: d.millId, tanggal: d.tanggal, hargaKontrak: d.hargaKontrak, hargaKeSupplier: d.hargaKeSupplier };
}

export type HargaService = ReturnType<typeof createHargaService>;

const tbs = createHargaService({
  key: "hargaTbs",
  list: "get_harga_tbs",
  save: "save_harga_tbs",
  remove: (hargaTbsId) => invoke("delete_harga_tbs", { hargaTbsId }),
});
const brondolan = createHargaService({
  key: "hargaBrondolan",
  list: "get_harga_brondolan",
  save: "save_harga_brondolan",
  remove: (hargaBrondolanId) => invoke("delete_harga_brondolan", { hargaBrondolanId }),
});
const beratMentah = createHargaService({
  key: "hargaBeratMentah",
  list: "get_harga_berat_mentah",
  save: "save_harga_berat_mentah",
  remove: (hargaBeratMentahId) => invoke("delete_harga_berat_mentah", { hargaBeratMentahId }),
});

export const hargaTbsService = {
  getHargaTbs: tbs.list,
  async getCurrentHargaTbs(): Promise<HargaRow[]> {
    return asList<HargaRow>(await invoke("get_current_harga_tbs"));
  },
  createHargaTbs: tbs.create,
  updateHargaTbs: tbs.update,
  deleteHargaTbs: tbs.remove,
};
export const hargaBrondolanService = {
  getHargaBrondolan: brondolan.list,
  createHargaBrondolan: brondolan.create,
  updateHargaBrondolan: brondolan.update,
  deleteHargaBrondolan: brondolan.remove,
};
export const hargaBeratMentahService = {
  getHargaBeratMentah: beratMentah.list,
  createHargaBeratMentah: beratMentah.create,
  updateHargaBeratMentah: beratMentah.update,
  deleteHargaBeratMentah: beratMentah.remove,
};

/** The three tables as the price screens see them. */
export const hargaTables = { tbs, brondolan, beratMentah } as const;

/**
 * The price row in force for a mill on a day: that day's row, else the newest row before it.
 * The server is asked for the newest rows first, so a long history cannot hide the latest.
 */
export async function findHargaForDate(
  list: HargaService["list"],
  millId: string | undefined,
  date: Date | undefined,
  logText: string,
): Promise<HargaRow | undefined> {
  if (!millId || !date) return undefined;
  try {
    const day = toCalendarDay(date);
    const exact = await list({ millId, tanggalFrom: day, tanggalTo: day, limit: 1 });
    if (exact.data.length > 0) return exact.data[0];
    const before = await list({ millId, tanggalTo: day, limit: 100, sortBy: "tanggal", sortOrder: "desc" });
    let best: HargaRow | undefined;
    let bestDay: number | undefined;
    for (const row of before.data) {
      const d = fromCalendarDay(row.tanggal)?.getTime();
      // A row past the day never counts, whatever the server sent.
      if (d === undefined || d > date.getTime()) continue;
      if (bestDay === undefined || d > bestDay) {
        best = row;
        bestDay = d;
      }
    }
    return best;
  } catch (error) {
    console.error(logText, error);
    return undefined;
  }
}

export const findHargaTbsForDate = (millId: string | undefined, date: Date | undefined) =>
  findHargaForDate(tbs.list, millId, date, "Error fetching harga TBS with fallback:");

export const findHargaBrondolanForDate = (millId: string | undefined, date: Date | undefined) =>
  findHargaForDate(brondolan.list, millId, date, "Error fetching harga Brondolan with fallback:");
