// The short two-tone beep of a live notice: a falling 880 Hz tone overlapped by a falling
// 1174.66 Hz one, synthesised once per window as a WAV file and replayed from a data address.

const RATE = 44100;
const SAMPLES = 19845; // 0.45 s
const HEADER_BYTES = 44;

/** Sample n of the beep in −1 … 1, before it is stored as a 16-bit value. */
export function beepSample(n: number): number {
  const t = n / RATE;
  let s = 0;
  if (n < 6615) s += Math.sin(2 * Math.PI * 880 * t) * (1 - n / 6615) * 0.6;
  if (n >= 5292 && n < 15434) s += Math.sin(2 * Math.PI * 1174.66 * t) * (1 - (n - 5292) / (15434 - 5292)) * 0.5;
  return Math.max(-1, Math.min(1, s * 0.35));
}

/** The stored 16-bit value of a sample. */
export function pcm16(s: number): number {
  return Math.trunc(s < 0 ? s * 32768 : s * 32767);
}

/** The whole WAV file: the 44-byte RIFF header (mono, 16 bits, 44,100 Hz) and the samples. */
export function notificationWav(): Uint8Array {
  const dataBytes = SAMPLES * 2;
  const bytes = new Uint8Array(HEADER_BYTES + dataBytes);
  const v = new DataView(bytes.buffer);
  const ascii = (at: number, text: string) => {
    for (let i = 0; i < text.length; i++) v.setUint8(at + i, text.charCodeAt(i));
  };
  ascii(0, "RIFF");
  v.setUint32(4, 36 + dataBytes, true);
  ascii(8, "WAVE");
  ascii(12, "fmt ");
  v.setUint32(16, 16, true);
  v.setUint16(20, 1, true);
  v.setUint16(22, 1, true);
  v.setUint32(24, RATE, true);
  v.setUint32(28, RATE * 2, true);
  v.setUint16(32, 2, true);
  v.setUint16(34, 16, true);
  ascii(36, "data");
  v.setUint32(40, dataBytes, true);
  for (let n = 0; n < SAMPLES; n++) v.setInt16(HEADER_BYTES + n * 2, pcm16(beepSample(n)), true);
  return bytes;
}

function base64(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

let address: string | null = null;

/** Plays the beep once; a refused or failed playback is ignored. */
export function playNotificationSound(): void {
  try {
    address ??= `data:audio/wav;base64,${base64(notificationWav())}`;
    const audio = new Audio(address);
    audio.volume = 0.5;
    void Promise.resolve(audio.play()).catch(() => {});
  } catch {
    // no sound this time; the toast still shows
  }
}
