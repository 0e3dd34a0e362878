// Cuts a tall page image into the horizontal slices the cloud is sent, on a canvas of the page.
import { planSlices } from "./slicePlan";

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

/**
 * The slices of a page image. Up to 3000 rows the image goes as it is, not re-encoded; a taller one
 * is cut into pieces of up to 3100 rows at full width and natural size, each a new PNG.
 */
export async function sliceImageIfLarge(b64: string): Promise<ImageSlice[]> {
  const image = await decodePayload(b64);
  const plan = planSlices(image.naturalHeight);
  if (plan.length === 1) return [{ b64, yOffset: 0 }];
  const width = image.naturalWidth;
  const canvas = document.createElement("canvas");
  canvas.width = width;
  const slices: ImageSlice[] = [];
  try {
    for (const { yOffset, rows } of plan) {
      canvas.height = rows; // also clears the canvas
      const context = canvas.getContext("2d");
      if (!context) throw new Error("canvas 2d context unavailable");
      context.drawImage(image, 0, yOffset, width, rows, 0, 0, width, rows);
      const url = canvas.toDataURL("image/png");
      slices.push({ b64: url.slice(url.indexOf(",") + 1), yOffset });
    }
  } finally {
    canvas.width = 0;
    canvas.height = 0;
  }
  return slices;
}
