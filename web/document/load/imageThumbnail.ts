// A small picture of an image page for the thumbnail views. Showing the page's own picture in
// every thumbnail would have the engine keep a full-size decoded copy of each visible page (a
// 1200 x 1800 comic page is 8.6 MB decoded), for pictures 80 to 200 px wide. One small JPEG per
// page serves the strip and the grid alike, made once while the page lives: by the load, which
// decodes the picture anyway, or else when a view first asks for it.
import type { DocPage, PageSource } from "../model/records";
import type { Decoded, GroupPicture } from "./imageGroup";
import { blobOfDataUrl, decodeImageSize } from "./imageData";
import { decodeInWorker } from "./pictureDecoder";
import { isGifDataUrl, thumbnailSize } from "./pictureSize";

/** The small picture's shorter side in CSS pixels: about the width of the grid's widest tiles. */
const SHORT_SIDE = 240;
const QUALITY = 0.8;

function shortSide(): number {
  const density = typeof devicePixelRatio === "number" && devicePixelRatio > 1 ? Math.min(devicePixelRatio, 2) : 1;
  return Math.round(SHORT_SIDE * density);
}

const made = new WeakMap<PageSource, Promise<string>>();

/** The bitmap drawn at `size` as a JPEG data URL, on the page's thread. */
function smallCopy(bitmap: ImageBitmap, size: { width: number; height: number }): string {
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("canvas 2d context unavailable");
  context.imageSmoothingQuality = "medium";
  context.drawImage(bitmap, 0, 0, size.width, size.height);
  const small = canvas.toDataURL("image/jpeg", QUALITY);
  canvas.width = 0;
  canvas.height = 0;
  return small;
}

/** Decodes on the page's thread, where no worker can. */
async function decodeHere(picture: GroupPicture, side: number): Promise<Decoded> {
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(picture.blob ?? (await blobOfDataUrl(picture.dataUrl)), { imageOrientation: "from-image" });
  } catch {
    return decodeImageSize(picture.dataUrl);
  }
  try {
    const { width, height } = bitmap;
    const size = side > 0 ? thumbnailSize(width, height, side) : null;
    return size === null ? { width, height } : { width, height, thumbnail: smallCopy(bitmap, size) };
  } finally {
    bitmap.close();
  }
}

/**
 * Decodes a loaded image once for everything a load needs of it: whether it decodes, its natural
 * size, and its small copy for the views; in a worker where one runs. An image the engine cannot
 * decode into a bitmap (too large, say) is asked about the way a page shows it, which decides.
 */
export async function decodePicture(picture: GroupPicture): Promise<Decoded> {
  const side = isGifDataUrl(picture.dataUrl) ? 0 : shortSide();
  const blob = picture.blob ?? (await blobOfDataUrl(picture.dataUrl));
  const inWorker = decodeInWorker(blob, side, QUALITY);
  if (inWorker === null) return decodeHere({ ...picture, blob }, side);
  let answer;
  try {
    answer = await inWorker;
  } catch {
    return decodeHere({ ...picture, blob }, side);
  }
  if (!answer.ok) return decodeImageSize(picture.dataUrl);
  return answer.thumbnail === undefined
    ? { width: answer.width, height: answer.height }
    : { width: answer.width, height: answer.height, thumbnail: answer.thumbnail };
}

/** Hands the views a small copy made while the page loaded. */
export function rememberThumbnail(source: PageSource, thumbnail: string): void {
  made.set(source, Promise.resolve(thumbnail));
}

/**
 * The thumbnail picture of an image page: a small JPEG, or the page's own data URL when that is
 * already small, is a GIF, or cannot be made smaller.
 */
export function imageThumbnail(page: DocPage): Promise<string> {
  const source = page.source;
  if (source.kind !== "image") throw new Error("not an image page");
  let picture = made.get(source);
  if (!picture) {
    const own = source.dataUrl;
    picture =
      thumbnailSize(page.width, page.height, shortSide()) === null || isGifDataUrl(own)
        ? Promise.resolve(own)
        : decodePicture({ dataUrl: own }).then((decoded) => decoded.thumbnail ?? own, () => own);
    made.set(source, picture);
  }
  return picture;
}
