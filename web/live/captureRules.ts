// The rules of the window captures that do not need the page: where the capture starts, where it
// is saved, and when a capture waiting to be translated may run.
import { thumbnailStripShown, type ThumbnailStripInputs } from "../document/pages/thumbnailStrip";

/** The thumbnail strip's width; the capture leaves it out while the strip shows. */
export const STRIP_WIDTH = 80;

/** The capture's left inset in CSS pixels: the strip's width while it shows, else 0. */
export function captureLeftInset(s: ThumbnailStripInputs): number {
  return thumbnailStripShown(s) ? STRIP_WIDTH : 0;
}

/** The capture folder as the command takes it: the setting, or null for the default folder. */
export function saveDirOf(capturePath: string): string | null {
  return capturePath === "" ? null : capturePath;
}

export interface CaptureTranslateState {
  /** Epoch ms of the last capture-to-translate request; 0 for none. */
  requested: number;
  /** The newest request already run; every request is newer than the one before. */
  handled: number;
  hasContent: boolean;
  translating: boolean;
  busy: boolean;
}

/** A captured page waiting for its translation runs once, when the panel has content and is free. */
export function captureTranslateDue(s: CaptureTranslateState): boolean {
  return s.requested > s.handled && s.hasContent && !s.translating && !s.busy;
}

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
// The last chunk of every PNG: length 0, "IEND", its CRC.
const PNG_END = [0, 0, 0, 0, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82];

function bytesOf(b64: string): number[] | null {
  try {
    return Array.from(atob(b64), (c) => c.charCodeAt(0));
  } catch {
    return null;
  }
}

/**
 * The size a whole PNG payload gives in its header, read without decoding its pixels; null when it
 * is no PNG, or does not end with the PNG's end chunk (such a payload is decoded to find out).
 */
export function pngPayloadSize(b64: string): { width: number; height: number } | null {
  const head = bytesOf(b64.slice(0, 32)); // signature, IHDR length and type, width, height
  if (head === null || head.length < 24 || PNG_SIGNATURE.some((b, i) => head[i] !== b)) return null;
  if (String.fromCharCode(...head.slice(12, 16)) !== "IHDR") return null;
  if (b64.length % 4 !== 0 || b64.length < 40) return null;
  const tail = bytesOf(b64.slice(-20)); // the last 13 to 15 bytes
  if (tail === null || tail.length < PNG_END.length) return null;
  const end = tail.slice(-PNG_END.length);
  if (PNG_END.some((b, i) => end[i] !== b)) return null;
  const word = (at: number) => ((head[at]! << 24) | (head[at + 1]! << 16) | (head[at + 2]! << 8) | head[at + 3]!) >>> 0;
  const width = word(16);
  const height = word(20);
  return width > 0 && height > 0 ? { width, height } : null;
}
