// Sizes of the small copies the thumbnail views show of image pages.

/** The size the small copy is made at (shorter side `side`), or null when the picture is small enough as it is. */
export function thumbnailSize(width: number, height: number, side: number): { width: number; height: number } | null {
  const short = Math.min(width, height);
  if (!(short > side * 1.5)) return null;
  const scale = side / short;
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/** A GIF may move: a still copy would not show what the page shows. */
export function isGifDataUrl(dataUrl: string): boolean {
  const comma = dataUrl.indexOf(",");
  return dataUrl.startsWith("data:image/gif") || dataUrl.slice(comma + 1, comma + 7) === "R0lGOD";
}

/** Base64 of bytes, with the engine's own encoder where it has one. */
export function base64Of(bytes: Uint8Array): string {
  const encode = (bytes as { toBase64?: () => string }).toBase64;
  if (typeof encode === "function") return encode.call(bytes);
  let text = "";
  for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  return btoa(text);
}
