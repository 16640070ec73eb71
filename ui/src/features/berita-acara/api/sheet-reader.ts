// The page's side of the sheet worker: one worker per chosen file, each answer awaited at most
// ten seconds. A refused file, a failure or a runaway read all end in the same failure.
import type { Cell } from "../lib/ba-readers";
import { IMPORT_TEXT } from "../lib/ba-import";
import type { SheetReply, SheetRequest } from "../worker/sheet-protocol";

export const SHEET_FILE_ACCEPT = ".xlsx,.xls,.xlsm";
export const SHEET_MAX_BYTES = 10 * 1024 * 1024;
export const SHEET_READ_TIMEOUT_MS = 10_000;

export class SheetReadError extends Error {
  constructor() {
    super(IMPORT_TEXT.unreadable);
  }
}

export function isSheetFileName(name: string): boolean {
  return /\.(xlsx|xls|xlsm)$/i.test(name.trim());
}

export interface OpenedSheets {
  sheetNames: string[];
  rows: Cell[][];
}

type WorkerLike = Pick<Worker, "postMessage" | "terminate"> & { onmessage: ((e: MessageEvent<SheetReply>) => void) | null; onerror: ((e: unknown) => void) | null };

const makeSheetWorker = (): WorkerLike => new Worker(new URL("../worker/sheet.worker.ts", import.meta.url), { type: "module" }) as WorkerLike;

export class SheetReader {
  private worker: WorkerLike | null = null;
  private nextId = 1;
  private waiting = new Map<number, { resolve: (r: SheetReply & { ok: true }) => void; reject: (e: Error) => void; timer: ReturnType<typeof setTimeout> }>();

  constructor(
    private readonly makeWorker: () => WorkerLike = makeSheetWorker,
    private readonly timeoutMs = SHEET_READ_TIMEOUT_MS,
  ) {}

  /** Opens a workbook in a new worker: its sheets and the first sheet's rows. */
  async open(file: File): Promise<OpenedSheets> {
    this.dispose();
    if (!isSheetFileName(file.name) || file.size > SHEET_MAX_BYTES) throw new SheetReadError();
    let bytes: ArrayBuffer;
    try {
      bytes = await file.arrayBuffer();
    } catch {
      throw new SheetReadError();
    }
    let worker: WorkerLike;
    try {
      worker = this.makeWorker();
    } catch {
      throw new SheetReadError();
    }
    this.worker = worker;
    worker.onmessage = (e) => this.settle(e.data);
    worker.onerror = () => this.fail();
    const reply = await this.ask({ id: this.nextId++, kind: "open", bytes }, [bytes]);
    return { sheetNames: reply.sheetNames, rows: reply.rows };
  }

  /** The rows of another sheet of the open workbook. */
  async sheet(name: string): Promise<Cell[][]> {
    return (await this.ask({ id: this.nextId++, kind: "sheet", name })).rows;
  }

  dispose(): void {
    this.fail();
  }

  private ask(request: SheetRequest, transfer: Transferable[] = []): Promise<SheetReply & { ok: true }> {
    const worker = this.worker;
    if (!worker) return Promise.reject(new SheetReadError());
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => this.fail(), this.timeoutMs);
      this.waiting.set(request.id, { resolve, reject, timer });
      try {
        worker.postMessage(request, transfer);
      } catch {
        this.fail();
      }
    });
  }

  private settle(reply: SheetReply | undefined): void {
    const id = typeof reply?.id === "number" ? reply.id : -1;
    const waiter = this.waiting.get(id);
    if (!waiter) return;
    this.waiting.delete(id);
    clearTimeout(waiter.timer);
    if (reply?.ok === true && Array.isArray(reply.rows) && Array.isArray(reply.sheetNames)) waiter.resolve(reply);
    else waiter.reject(new SheetReadError());
  }

  /** Ends the worker (a runaway read with it) and fails whatever still waits. */
  private fail(): void {
    this.worker?.terminate();
    this.worker = null;
    for (const w of this.waiting.values()) {
      clearTimeout(w.timer);
      w.reject(new SheetReadError());
    }
    this.waiting.clear();
  }
}
