import { invoke } from "@/shell";
import { formatCalendarDay, toCalendarDay } from "@/lib/calendar-day";

// The argument object of `create_nota`, built from the create-nota form: every photo held as a
// file is uploaded first (the command only ever receives stored addresses) and every delivery
// gets its TBS price. A delivery without a TBS price is refused here, so that no nota is ever
// made at price 0.

export const PHOTO_MAX_BYTES = 5 * 1024 * 1024;
export const PHOTO_TYPES: readonly string[] = ["image/jpeg", "image/png", "image/jpg", "application/pdf"];

export type PhotoValue = File | string | null | undefined;

/** A price row as the price tables answer it; only the supplier's price is read. */
export interface PriceRow {
  hargaKeSupplier?: number | null;
}

/** The price lookups of the price tables (the day's row, else the newest before it; never fail). */
export interface PriceLookups {
  findHargaTbsForDate: (millId: string | undefined, date: Date | undefined) => Promise<PriceRow | undefined>;
  findHargaBrondolanForDate: (millId: string | undefined, date: Date | undefined) => Promise<PriceRow | undefined>;
}

export interface CreateNotaRowInput {
  id?: string;
  noReflas: string;
  tanggalReflas: Date;
  millId: string;
  supir?: string | null;
  noPolisi?: string | null;
  noSuratJalan?: string | null;
  jenis?: string | null;
  bruto?: number | string | null;
  beratNetto?: number | string | null;
  gradingPersen?: number | null;
  insentifHarga?: number | null;
  hargaTbs?: number | null;
  hargaBrondolan?: number | null;
  netto?: number | null;
  nilaiReflas?: number | null;
  beratMentah?: number | null;
  beratMasak?: number | null;
  hargaBeratMentah?: number | null;
  fotoReflas?: PhotoValue;
  fotoSuratJalan?: PhotoValue;
}

export interface CreateNotaPotonganInput {
  jenisPotongan: string;
  keterangan?: string | null;
  nominal: number;
  kreditId?: string | null;
  utangPiutangId?: string | null;
}

export interface CreateNotaInput {
  tanggalNota: Date;
  supplierId: string;
  fotoNota?: File | null;
  reflasBaru: CreateNotaRowInput[];
  potongan: CreateNotaPotonganInput[];
}

export interface CreateNotaRowArgs {
  id?: string;
  noReflas: string;
  tanggalReflas: string;
  millId: string;
  supir: string | null;
  noPolisi: string | null;
  noSuratJalan: string | null;
  jenis: string | null;
  bruto: number;
  gradingPersen: number;
  insentifHarga: number;
  hargaTbs: number;
  hargaBrondolan: number;
  netto?: number;
  nilaiReflas?: number;
  beratMentah: number | null;
  beratMasak: number | null;
  hargaBeratMentah: number | null;
  existingFotoReflasPath?: string;
  existingFotoSuratJalanPath?: string;
}

export interface CreateNotaArgs {
  tanggalNota: string;
  supplierId: string;
  fotoNota: string | null;
  reflasBaru: CreateNotaRowArgs[];
  potongan: { jenisPotongan: string; keterangan: string; nominal: number; kreditId: string | null; utangPiutangId: string | null }[];
}

export interface UploadedPhoto {
  url: string;
  filename: string;
}

const isFile = (v: unknown): v is File => typeof File !== "undefined" && v instanceof File;
const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const textOrNull = (v: string | null | undefined): string | null => (typeof v === "string" && v !== "" ? v : null);
const numberOrNull = (v: number | null | undefined): number | null => (finite(v) ? v : null);
const numberOrZero = (v: unknown): number => (finite(v) ? v : 0);

/**
 * A stored photo address the server can use. A stand-in for a missing photo ("/placeholder/…")
 * or a file still waiting in the offline store ("pending://…") is no address.
 */
export function isStoredPhotoPath(path: unknown): path is string {
  return typeof path === "string" && path.trim() !== "" && !path.startsWith("/placeholder/") && !path.startsWith("pending://");
}

/** The refusal of a photo file before anything is read or sent; null when it may be uploaded. */
export function photoFileProblem(file: File): string | null {
  if (file.size > PHOTO_MAX_BYTES) return "Ukuran file maksimal 5MB";
  if (!PHOTO_TYPES.includes(file.type)) return "Format file harus JPG, PNG, atau PDF";
  return null;
}

/** The file's content in Base64, without the data-URL head. */
export function readFileAsBase64(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const text = typeof reader.result === "string" ? reader.result : "";
      const comma = text.indexOf(",");
      resolve(comma >= 0 ? text.slice(comma + 1) : text);
    };
    reader.onerror = () => reject(reader.error ?? new Error("Gagal membaca file"));
    reader.readAsDataURL(file);
  });
}

/** Stores one photo through the back end; the token only says a session is there. */
export async function uploadPhotoFile(token: string | null, kind: string, date: string, file: File): Promise<UploadedPhoto> {
  void token;
  const problem = photoFileProblem(file);
  if (problem) throw new Error(`${file.name}: ${problem}`);
  let fileContent: string;
  try {
    fileContent = await readFileAsBase64(file);
  } catch (error) {
    throw error instanceof Error && error.message ? error : new Error("Gagal membaca file");
  }
  const answer = (await invoke("upload_image", { imageType: kind, date, fileName: file.name, fileContent })) as
    | { url?: unknown; filename?: unknown }
    | null;
  if (!answer || typeof answer.url !== "string" || answer.url === "") throw new Error("Response tidak berisi url");
  return { url: answer.url, filename: typeof answer.filename === "string" && answer.filename ? answer.filename : file.name };
}

/**
 * The TBS price a row is saved at: its own (a known delivery with a price), else the price
 * table's. The create screen's summary asks the same, so it shows what will be booked.
 */
export async function settledHargaTbs(row: Pick<CreateNotaRowInput, "id" | "hargaTbs" | "millId" | "tanggalReflas">, prices: Pick<PriceLookups, "findHargaTbsForDate">): Promise<number> {
  if (row.id && finite(row.hargaTbs) && row.hargaTbs > 0) return row.hargaTbs;
  if (!row.millId || !row.tanggalReflas) return 0;
  return numberOrZero((await prices.findHargaTbsForDate(row.millId, row.tanggalReflas))?.hargaKeSupplier);
}

async function hargaBrondolanOf(row: CreateNotaRowInput, prices: PriceLookups): Promise<number> {
  if (finite(row.hargaBrondolan) && row.hargaBrondolan !== 0) return row.hargaBrondolan;
  if (!row.millId || !row.tanggalReflas) return 0;
  try {
    return numberOrZero((await prices.findHargaBrondolanForDate(row.millId, row.tanggalReflas))?.hargaKeSupplier);
  } catch {
    return 0;
  }
}

function decimalOrZero(value: unknown): number {
  const n = typeof value === "string" ? parseFloat(value) : value;
  return finite(n) ? n : 0;
}

/** A photo of the form as an address: a file is uploaded, a text is taken as it is. */
async function photoPath(value: PhotoValue, token: string | null, kind: string, date: string): Promise<string | undefined> {
  const path = isFile(value) ? (await uploadPhotoFile(token, kind, date, value)).url : value;
  return isStoredPhotoPath(path) ? path : undefined;
}

function rowArgs(row: CreateNotaRowInput, day: string, hargaTbs: number, hargaBrondolan: number): CreateNotaRowArgs {
  const out: CreateNotaRowArgs = {
    ...(row.id ? { id: row.id } : {}),
    noReflas: row.noReflas,
    tanggalReflas: day,
    millId: row.millId,
    supir: textOrNull(row.supir),
    noPolisi: textOrNull(row.noPolisi),
    noSuratJalan: textOrNull(row.noSuratJalan),
    jenis: textOrNull(row.jenis),
    // The delivery's own gross weight: the back end rounds it up as the delivery's netto was.
    bruto: decimalOrZero(row.bruto ?? row.beratNetto ?? 0),
    gradingPersen: numberOrZero(row.gradingPersen),
    insentifHarga: numberOrZero(row.insentifHarga),
    hargaTbs,
    hargaBrondolan,
    beratMentah: numberOrNull(row.beratMentah),
    beratMasak: numberOrNull(row.beratMasak),
    hargaBeratMentah: numberOrNull(row.hargaBeratMentah),
  };
  if (finite(row.netto)) out.netto = Math.round(row.netto);
  if (finite(row.nilaiReflas)) out.nilaiReflas = Math.round(row.nilaiReflas);
  return out;
}

/** Every photo file of the form, refused at once when one may not be uploaded. */
function checkPhotoFiles(values: CreateNotaInput): void {
  const files: File[] = [];
  if (isFile(values.fotoNota)) files.push(values.fotoNota);
  for (const row of values.reflasBaru) for (const photo of [row.fotoReflas, row.fotoSuratJalan]) if (isFile(photo)) files.push(photo);
  for (const file of files) {
    const problem = photoFileProblem(file);
    if (problem) throw new Error(`${file.name}: ${problem}`);
  }
}

/**
 * The argument object of `create_nota`. Prices are settled for every row before any photo is
 * uploaded, so a refused row leaves nothing stored on the server.
 */
export async function buildCreateNotaArgs(values: CreateNotaInput, token: string | null, prices: PriceLookups): Promise<CreateNotaArgs> {
  checkPhotoFiles(values);
  const tanggalNota = toCalendarDay(values.tanggalNota);
  const priced = await Promise.all(
    values.reflasBaru.map(async (row) => ({ hargaTbs: await settledHargaTbs(row, prices), hargaBrondolan: await hargaBrondolanOf(row, prices) })),
  );
  values.reflasBaru.forEach((row, i) => {
    if (!(priced[i]!.hargaTbs > 0)) {
      throw new Error(
        `Harga TBS untuk reflas ${row.noReflas} tanggal ${formatCalendarDay(toCalendarDay(row.tanggalReflas))} belum ada. ` +
          "Isi harga TBS mill tersebut untuk tanggal itu terlebih dahulu.",
      );
    }
  });

  const fotoNota = isFile(values.fotoNota) ? ((await photoPath(values.fotoNota, token, "nota", tanggalNota)) ?? null) : null;
  const reflasBaru = await Promise.all(
    values.reflasBaru.map(async (row, i) => {
      const day = toCalendarDay(row.tanggalReflas);
      const out = rowArgs(row, day, priced[i]!.hargaTbs, priced[i]!.hargaBrondolan);
      const foto = await photoPath(row.fotoReflas, token, "reflas", day);
      if (foto) out.existingFotoReflasPath = foto;
      const suratJalan = await photoPath(row.fotoSuratJalan, token, "surat-jalan", day);
      if (suratJalan) out.existingFotoSuratJalanPath = suratJalan;
      return out;
    }),
  );
  const potongan = values.potongan.map((p) => ({
    jenisPotongan: p.jenisPotongan,
    keterangan: p.keterangan ?? "",
    nominal: p.nominal,
    kreditId: p.kreditId ?? null,
    utangPiutangId: p.utangPiutangId ?? null,
  }));
  return { tanggalNota, supplierId: values.supplierId, fotoNota, reflasBaru, potongan };
}
