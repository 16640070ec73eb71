import { describe, expect, it, vi } from "vitest";
import { defaultParseSearch } from "@tanstack/react-router";
import { readGallery, startIndex, viewerSearch, zoomAtPoint } from "./photo-zoom";
import { createImageCache } from "./protected-image-cache";
import { formatRelativeTime, initials, roleLabel } from "./roles";
import { serverFileUrl } from "./server-files";

describe("photo viewer rules", () => {
  it("zooms about a point and never below 100 % or above 500 %", () => {
    let s = { zoom: 1, pan: { x: 0, y: 0 } };
    for (let i = 0; i < 4; i++) s = zoomAtPoint(50, 50, s.zoom + 0.25, s.zoom, s.pan, 100, 100);
    expect(s.zoom).toBe(2);
    for (let i = 0; i < 20; i++) s = zoomAtPoint(50, 50, s.zoom + 0.25, s.zoom, s.pan, 100, 100);
    expect(s.zoom).toBe(5);
    expect(zoomAtPoint(10, 10, 0.75, 1.25, { x: 3, y: 3 }, 100, 100)).toEqual({ zoom: 1, pan: { x: 0, y: 0 } });
    // The content point under the cursor stays there.
    const z = zoomAtPoint(80, 20, 2, 1, { x: 0, y: 0 }, 100, 100);
    expect(z.pan).toEqual({ x: -30, y: 30 });
  });

  it.each([
    ['[{"src":"a"},{"src":"b","label":"B"},{"src":""},null,{"src":5}]', 2],
    ["not json", 0],
    ['{"src":"a"}', 0],
    [undefined, 0],
  ])("the gallery %s has %i photos", (text, n) => {
    expect(readGallery(text)).toHaveLength(n);
  });

  it.each([
    ['[{"src":"uploads/a.jpg","label":"Foto 1"},{"src":"uploads/b.jpg"}]', 2, 1],
    ["not json", 0, 1],
    ['{"src":"a"}', 0, 1],
  ])("the gallery %s survives the router's search parser as %i photos", (gallery, n, at) => {
    // As a window opens the viewer: every value written as text in the address.
    const address = new URLSearchParams({ src: "uploads/a.jpg", title: "Foto Reflas R-1", gallery, index: "1", standalone: "1" });
    const search = viewerSearch(defaultParseSearch(`?${address.toString()}`));
    expect(readGallery(search.gallery)).toHaveLength(n);
    expect(startIndex(search.index, 3)).toBe(at);
    expect(search.title).toBe("Foto Reflas R-1");
  });

  it.each([
    [7, 3, 2],
    ["abc", 3, 0],
    ["1", 3, 1],
    [-4, 3, 0],
    [undefined, 3, 0],
  ])("index %s in %i photos opens %i", (index, length, at) => {
    expect(startIndex(index, length)).toBe(at);
  });

  it("keeps pictures in use beyond 50, and removes the oldest released one first", () => {
    let t = 0;
    const released = vi.fn();
    const cache = createImageCache(released, () => ++t);
    for (let i = 0; i < 50; i++) cache.put(`s${i}`, `u${i}`);
    cache.put("s50", "u50");
    expect(cache.size).toBe(51);
    cache.release("s7");
    cache.put("s51", "u51");
    expect(released).toHaveBeenCalledWith("u7");
    expect(cache.take("s7")).toBeUndefined();
    expect(cache.take("s8")).toBe("u8");
  });

  it.each([
    ["/uploads/a.jpg", "http://127.0.0.1:8787/uploads/a.jpg"],
    ["uploads/a.jpg", "http://127.0.0.1:8787/uploads/a.jpg"],
    ["http://127.0.0.1:8787/uploads/a.jpg", "http://127.0.0.1:8787/uploads/a.jpg"],
    ["https://evil.example/a.jpg", null],
    ["//evil.example/a.jpg", null],
    ["http://127.0.0.1:9999/a.jpg", null],
    ["javascript:alert(1)", null],
  ])("the server file %s is fetched from %s", (src, url) => {
    expect(serverFileUrl(src, "http://127.0.0.1:8787")).toBe(url);
  });

  it("without a configured server nothing is fetched", () => {
    expect(serverFileUrl("/a.jpg", "")).toBeNull();
  });
});

describe("header texts", () => {
  it.each([
    [["owner", "admin"], "Admin"],
    [["owner"], "Owner"],
    [["gudang"], "gudang"],
    [[], "User"],
    [undefined, "User"],
  ])("roles %j read %s", (roles, label) => {
    expect(roleLabel(roles)).toBe(label);
  });

  it.each([
    ["Admin Gudang Utama", "AG"],
    ["", "U"],
    [undefined, "U"],
    ["  budi  ", "B"],
  ])("%s has the initials %s", (nama, text) => {
    expect(initials(nama)).toBe(text);
  });

  it.each([
    [30, "just now"],
    [90, "1 minute ago"],
    [150 * 60, "2 hours ago"],
    [3600, "1 hour ago"],
  ])("%i seconds old reads %s", (seconds, text) => {
    const now = Date.parse("2025-01-01T12:00:00Z");
    expect(formatRelativeTime(new Date(now - seconds * 1000).toISOString(), now)).toBe(text);
  });
});
