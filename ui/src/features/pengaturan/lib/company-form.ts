import { z } from "zod";
import { NOTA_SIGNATORY_SETTING } from "@/entities/settings/api";
import { getErrorMessage } from "@/lib/errors";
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

interface ProfileWrites {
  updateCompanyProfile(data: CompanyProfileInput & { updatedBy: string }): Promise<unknown>;
  saveSetting(key: string, value: string): Promise<unknown>;
}

/**
 * Saves the profile, then the nota signatory. A failed profile save fails the whole; a failed
 * signatory save after it leaves the profile saved and comes back as its own sentence.
 */
export async function saveProfileAndSignatory(
  svc: ProfileWrites,
  v: { data: CompanyProfileInput & { updatedBy: string }; signatory: string },
): Promise<{ signatoryError?: string }> {
  await svc.updateCompanyProfile(v.data);
  try {
    await svc.saveSetting(NOTA_SIGNATORY_SETTING, v.signatory.trim());
    return {};
  } catch (error) {
    return { signatoryError: `Profil tersimpan, tetapi nama penanda tangan nota gagal disimpan: ${getErrorMessage(error, "kesalahan tidak diketahui")}` };
  }
}
