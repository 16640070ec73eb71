import { z } from "zod";
import type { CompanyProfile, CompanyProfileInput } from "../api/pengaturan-service";

const optionalEmail = z.string().refine((v) => v === "" || z.string().email().safeParse(v).success, "Format email tidak valid");
const optionalUrl = z.string().refine((v) => v === "" || z.string().url().safeParse(v).success, "Format URL tidak valid");

/** The longest signatory name a printed nota has room for. */
export const MAX_SIGNATORY = 60;

export const companySchema = z.object({
  nama: z.string().min(1, "Nama perusahaan wajib diisi"),
  alamat: z.string(),
  noTelepon: z.string(),
  email: optionalEmail,
  npwp: z.string(),
  website: optionalUrl,
  keterangan: z.string(),
  penandaTangan: z.string().max(MAX_SIGNATORY, `Maksimal ${MAX_SIGNATORY} karakter`),
});
export type CompanyValues = z.infer<typeof companySchema>;

const FIELDS = ["nama", "alamat", "noTelepon", "email", "npwp", "website", "keterangan"] as const;

export function companyValuesOf(profile: Partial<CompanyProfile> | undefined, signatory: string): CompanyValues {
  const v = {} as CompanyValues;
  for (const f of FIELDS) {
    const x = profile?.[f];
    v[f] = typeof x === "string" ? x : "";
  }
  v.penandaTangan = signatory;
  return v;
}

export function companyInputOf(v: CompanyValues): CompanyProfileInput {
  return { nama: v.nama, alamat: v.alamat, noTelepon: v.noTelepon, email: v.email, npwp: v.npwp, website: v.website, keterangan: v.keterangan };
}
