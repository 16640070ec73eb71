import { beforeEach, describe, expect, it, vi } from "vitest";

const shell = vi.hoisted(() => ({
  readImage: vi.fn(),
  readText: vi.fn(),
  stat: vi.fn(),
  readFile: vi.fn(),
}));
vi.mock("@/shell", () => ({
  clipboard: { readImage: shell.readImage, readText: shell.readText },
  fs: { stat: shell.stat, readFile: shell.readFile },
}));

import { filePathsOf, imageTypeOfPath, MAX_PASTED_BYTES, pasteImageFromClipboard } from "./paste-image";

describe("file addresses in the clipboard text", () => {
  it.each([
    ["one address", "file:///home/u/bukti.png", ["/home/u/bukti.png"]],
    ["percent-coded", "file:///home/u/bukti%20transfer.jpg", ["/home/u/bukti transfer.jpg"]],
    ["comments, blanks and other lines skipped", "# copied\n\n  file:///a.png  \nhttp://x/b.png", ["/a.png"]],
    ["a file on another host", "file://server/share/a.png", []],
    ["a malformed coding", "file:///a%zz.png", []],
  ])("%s", (_, text, expected) => {
    expect(filePathsOf(text)).toEqual(expected);
  });

  it.each([
    ["/a/b.PNG", "image/png"],
    ["/a/b.jpeg", "image/jpeg"],
    ["/a/b.jpg", "image/jpeg"],
    ["/a/b.gif", undefined],
    ["/a/b.png.exe", undefined],
    ["/a/b", undefined],
  ])("%s is taken as %s", (path, type) => {
    expect(imageTypeOfPath(path)).toBe(type);
  });
});

describe("pasteImageFromClipboard with a file address", () => {
  beforeEach(() => {
    vi.resetAllMocks();
    shell.readImage.mockRejectedValue("no image");
  });

  it.each<[string, string, { size: number; isFile: boolean } | null, string, boolean]>([
    ["reads a small PNG", "file:///home/u/a.png", { size: 4, isFile: true }, "image", true],
    ["refuses a file above 5 MB before reading it", "file:///home/u/a.png", { size: MAX_PASTED_BYTES + 1, isFile: true }, "too-large", false],
    ["refuses a file that is no image, unread", "file:///home/u/a.txt", null, "not-image", false],
    ["refuses a directory", "file:///home/u/x.png", { size: 0, isFile: false }, "not-image", false],
  ])("%s", async (_, text, stat, kind, read) => {
    shell.readText.mockResolvedValue(text);
    if (stat) shell.stat.mockResolvedValue(stat);
    shell.readFile.mockResolvedValue(new Uint8Array([1, 2, 3, 4]));
    const r = await pasteImageFromClipboard();
    expect(r.kind).toBe(kind);
    expect(shell.readFile).toHaveBeenCalledTimes(read ? 1 : 0);
    if (r.kind === "image") {
      expect(r.file.name).toBe("a.png");
      expect(r.dataUrl.startsWith("data:image/png;base64,")).toBe(true);
    }
  });

  it("answers nothing for an empty clipboard text", async () => {
    shell.readText.mockResolvedValue("  ");
    expect((await pasteImageFromClipboard()).kind).toBe("none");
  });
});
