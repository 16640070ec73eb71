import type { Cell } from "../lib/ba-readers";

export type SheetRequest = { id: number; kind: "open"; bytes: ArrayBuffer } | { id: number; kind: "sheet"; name: string };

export type SheetReply = { id: number; ok: true; sheetNames: string[]; rows: Cell[][] } | { id: number; ok: false };
