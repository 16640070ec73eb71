import { describe, expect, it } from "vitest";
import { baseName, fileTypeOf, formatUkuranFile, iconKind, parseTags } from "./dokumen";
import { dokumenQueryText } from "../api/dokumen-service";

describe("dokumen rules", () => {
  it.each([
    [0, ""],
    [undefined, ""],
    [1023, "1023 B"],
    [1536, "2 KB"],
    [1_572_864, "1.5 MB"],
  ])("%s bytes show %s", (size, text) => {
    expect(formatUkuranFile(size)).toBe(text);
  });

  it("parses tags and file types", () => {
    expect(parseTags(" pajak , 2026, , pajak ")).toEqual(["pajak", "2026"]);
    expect(fileTypeOf("Akta.Perusahaan.PDF")).toBe("pdf");
    expect(fileTypeOf("README")).toBe("");
    expect(baseName("Akta.Perusahaan.pdf")).toBe("Akta.Perusahaan");
    expect(iconKind("xlsm")).toBe("spreadsheet");
    expect(iconKind("webp")).toBe("image");
    expect(iconKind("zip")).toBe("file");
  });

  it("the list's query leaves out what is empty and encodes a blank as a plus", () => {
    expect(dokumenQueryText({ kategori: undefined, search: "akta notaris", limit: 100 })).toBe("?search=akta+notaris&limit=100");
    expect(dokumenQueryText({})).toBe("");
  });
});
