import { describe, expect, it } from "vitest";
import { NOTA_SIGNATORY_SETTING } from "@/entities/settings/api";
import { saveProfileAndSignatory } from "./company-form";

const data = { nama: "CV. ORVI", alamat: "", noTelepon: "", email: "", npwp: "", website: "", keterangan: "", updatedBy: "u1" };

describe("saving the company profile with the nota signatory", () => {
  it("tells a failed signatory save apart from the profile that was saved", async () => {
    const saved: string[] = [];
    const svc = {
      updateCompanyProfile: async () => void saved.push("profile"),
      saveSetting: async () => {
        throw "Database is locked";
      },
    };
    const r = await saveProfileAndSignatory(svc, { data, signatory: " Budi " });
    expect(saved).toEqual(["profile"]);
    expect(r.signatoryError).toBe("Profil tersimpan, tetapi nama penanda tangan nota gagal disimpan: Database is locked");
  });

  it("fails as a whole when the profile save fails, without touching the signatory", async () => {
    const calls: string[] = [];
    const svc = {
      updateCompanyProfile: async () => {
        throw "Anda tidak memiliki izin";
      },
      saveSetting: async (key: string) => void calls.push(key),
    };
    await expect(saveProfileAndSignatory(svc, { data, signatory: "Budi" })).rejects.toBe("Anda tidak memiliki izin");
    expect(calls).toEqual([]);
  });

  it("saves the trimmed signatory after the profile", async () => {
    const calls: [string, string][] = [];
    const svc = { updateCompanyProfile: async () => void calls.push(["profile", ""]), saveSetting: async (k: string, v: string) => void calls.push([k, v]) };
    expect(await saveProfileAndSignatory(svc, { data, signatory: " Budi " })).toEqual({});
    expect(calls).toEqual([["profile", ""], [NOTA_SIGNATORY_SETTING, "Budi"]]);
  });
});
