// The sheet worker: opens one workbook and answers its sheets as plain rows. Any failure is
// answered as one; the page ends the worker when an answer takes too long.
import { openWorkbook, sheetRows, type OpenedWorkbook } from "./sheet-read";
import type { SheetReply, SheetRequest } from "./sheet-protocol";

let opened: OpenedWorkbook | null = null;

function answer(request: SheetRequest): SheetReply {
  if (request.kind === "open") {
    opened = openWorkbook(new Uint8Array(request.bytes));
    const first = opened.sheetNames[0];
    return { id: request.id, ok: true, sheetNames: opened.sheetNames, rows: first === undefined ? [] : sheetRows(opened, first) };
  }
  if (!opened) return { id: request.id, ok: false };
  return { id: request.id, ok: true, sheetNames: opened.sheetNames, rows: sheetRows(opened, request.name) };
}

self.onmessage = (event: MessageEvent<SheetRequest>) => {
  let reply: SheetReply;
  try {
    reply = answer(event.data);
  } catch {
    reply = { id: event.data?.id ?? -1, ok: false };
  }
  self.postMessage(reply);
};
