import { afterEach, describe, expect, it, vi } from "vitest";
import { notificationWav, playNotificationSound } from "./notification-sound";

// The beep as its definition gives it, computed here on its own.
function expected(n: number): number {
  const t = n / 44100;
  let s = 0;
  if (n < 6615) s += Math.sin(2 * Math.PI * 880 * t) * (1 - n / 6615) * 0.6;
  if (n >= 5292 && n <= 15433) s += Math.sin(2 * Math.PI * 1174.66 * t) * (1 - (n - 5292) / 10142) * 0.5;
  s = Math.min(1, Math.max(-1, s * 0.35));
  return Math.trunc(s < 0 ? s * 32768 : s * 32767);
}

describe("the notification beep", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("is a 39,734-byte mono 16-bit 44.1 kHz WAV with the standard header", () => {
    const wav = notificationWav();
    expect(wav.length).toBe(39_734);
    const v = new DataView(wav.buffer);
    const ascii = (at: number) => String.fromCharCode(...wav.subarray(at, at + 4));
    expect([ascii(0), v.getUint32(4, true), ascii(8), ascii(12), v.getUint32(16, true)]).toEqual(["RIFF", 39_726, "WAVE", "fmt ", 16]);
    expect([v.getUint16(20, true), v.getUint16(22, true), v.getUint32(24, true), v.getUint32(28, true)]).toEqual([1, 1, 44_100, 88_200]);
    expect([v.getUint16(32, true), v.getUint16(34, true), ascii(36), v.getUint32(40, true)]).toEqual([2, 16, "data", 39_690]);
  });

  it.each([0, 100, 6000, 15_433, 19_844])("sample %i follows the two falling tones", (n) => {
    const v = new DataView(notificationWav().buffer);
    expect(v.getInt16(44 + n * 2, true)).toBe(expected(n));
  });

  it("plays at half volume; a refused playback is silent", async () => {
    const made: { src: string; volume: number }[] = [];
    class FakeAudio {
      volume = 1;
      constructor(public src: string) {
        made.push(this);
      }
      play() {
        return Promise.reject(new Error("NotAllowedError"));
      }
    }
    vi.stubGlobal("Audio", FakeAudio);
    const error = vi.spyOn(console, "error");
    playNotificationSound();
    playNotificationSound();
    await new Promise((r) => setTimeout(r, 0));
    expect(made).toHaveLength(2);
    expect(made[0]?.volume).toBe(0.5);
    expect(made[0]?.src.startsWith("data:audio/wav;base64,UklGR")).toBe(true);
    expect(made[1]?.src).toBe(made[0]?.src);
    expect(error).not.toHaveBeenCalled();
  });

  it("a page without audio plays nothing and throws nothing", () => {
    vi.stubGlobal("Audio", undefined);
    expect(() => playNotificationSound()).not.toThrow();
  });
});
