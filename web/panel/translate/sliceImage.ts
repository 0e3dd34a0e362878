// Cuts a tall page image into the horizontal slices the cloud is sent, on a canvas of the page.
import { planSlices, type SliceRows } from "./slicePlan";

/** One horizontal piece of a page image: PNG in Base64 (no prefix) and its first row. */
export interface ImageSlice {
  b64: string;
  yOffset: number;
}

/** The failure of a page image that does not decode. */
export const IMAGE_LOAD_FAIL = "img load fail";

const SIGNATURES: readonly [string, string][] = [
  ["iVBOR", "image/png"],
  ["/9j/", "image/jpeg"],
  ["R0lGOD", "image/gif"],
  ["UklGR", "image/webp"],
  ["Qk", "image/bmp"],
];

/** The image type that the start of a Base64 payload shows (PNG when it shows none we know). */
export function imageTypeOfPayload(b64: string): string {
  return SIGNATURES.find(([start]) => b64.startsWith(start))?.[1] ?? "image/png";
}

/** Decodes a Base64 image payload; rejects with "img load fail" when it does not decode. */
export async function decodePayload(b64: string): Promise<HTMLImageElement> {
  const image = new Image();
  image.src = `data:${imageTypeOfPayload(b64)};base64,${b64}`;
  try {
    await image.decode();
  } catch {
    throw IMAGE_LOAD_FAIL;
  }
  if (image.naturalWidth === 0 || image.naturalHeight === 0) throw IMAGE_LOAD_FAIL;
  return image;
}

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
// The last chunk of every PNG: length 0, "IEND", its CRC.
const PNG_END = [0, 0, 0, 0, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82];

function bytesOfBase64(b64: string): number[] | null {
  try {
    return Array.from(atob(b64), (c) => c.charCodeAt(0));
  } catch {
    return null;
  }
}

/**
 * The height a whole PNG payload gives in its header, read without decoding its pixels; null when
 * the payload is no PNG or does not end with the PNG's end chunk (a cut-short file is decoded, and
 * fails, as any other image).
 */
export function pngPayloadHeight(b64: string): number | null {
  const head = bytesOfBase64(b64.slice(0, 32)); // 24 bytes: signature, IHDR length and type, width, height
  if (head === null || head.length < 24 || PNG_SIGNATURE.some((b, i) => head[i] !== b)) return null;
  if (String.fromCharCode(...head.slice(12, 16)) !== "IHDR") return null;
  // The last 20 characters of a whole payload hold its last 13 to 15 bytes.
  if (b64.length % 4 !== 0 || b64.length < 40) return null;
  const tail = bytesOfBase64(b64.slice(-20));
  if (tail === null || tail.length < PNG_END.length) return null;
  const end = tail.slice(-PNG_END.length);
  if (PNG_END.some((b, i) => end[i] !== b)) return null;
  const height = ((head[20]! << 24) | (head[21]! << 16) | (head[22]! << 8) | head[23]!) >>> 0;
  return height > 0 ? height : null;
}

/**
 * A page image cut for the cloud. The plan is known at once; a slice is cut and encoded when it is
 * asked for, so the road can cut the next slice while the one before is out.
 */
export interface PageSlices {
  readonly plan: readonly SliceRows[];
  /** Slice `i` of the plan: the image itself when it is the only one, else a new PNG of its rows. */
  slice(i: number): ImageSlice;
  /** Lets go of the decoded image and the canvas. */
  release(): void;
}

/**
 * Plans the slices of a page image. Up to 3000 rows the image goes as it is, not re-encoded (a
 * whole PNG is not even decoded: its header gives its height); a taller one is cut into pieces of up
 * to 3100 rows at full width and natural size, each a new PNG. Rejects with "img load fail" when
 * the image does not decode.
 */
export async function cutPageImage(b64: string): Promise<PageSlices> {
  const whole = (rows: number): PageSlices => ({ plan: [{ yOffset: 0, rows }], slice: () => ({ b64, yOffset: 0 }), release: () => {} });
  const headerHeight = pngPayloadHeight(b64);
  if (headerHeight !== null && planSlices(headerHeight).length === 1) return whole(headerHeight);
  let image: HTMLImageElement | null = await decodePayload(b64);
  const plan = planSlices(image.naturalHeight);
  if (plan.length === 1) return whole(image.naturalHeight);
  const width = image.naturalWidth;
  let canvas: HTMLCanvasElement | null = document.createElement("canvas");
  canvas.width = width;
  return {
    plan,
    slice(i) {
      const { yOffset, rows } = plan[i]!;
      if (image === null || canvas === null) throw new Error("page slices released");
      canvas.height = rows; // also clears the canvas
      const context = canvas.getContext("2d");
      if (!context) throw new Error("canvas 2d context unavailable");
      context.drawImage(image, 0, yOffset, width, rows, 0, 0, width, rows);
      const url = canvas.toDataURL("image/png");
      return { b64: url.slice(url.indexOf(",") + 1), yOffset };
    },
    release() {
      if (canvas !== null) {
        canvas.width = 0;
        canvas.height = 0;
      }
      canvas = null;
      image = null;
    },
  };
}
