// Decodes loaded pictures off the page's thread: a long comic's pages decode side by side in a
// few of these while the page stays free to draw and answer. Each job answers the picture's
// natural size and, when asked, a small JPEG copy; the decoded pixels are let go at once.
import { base64Of, thumbnailSize } from "./pictureSize";

export interface PictureJob {
  id: number;
  blob: Blob;
  /** Shorter side of the small copy; 0 for none. */
  side: number;
  quality: number;
}

export type PictureAnswer =
  | { id: number; ok: true; width: number; height: number; thumbnail?: string }
  | { id: number; ok: false };

const scope = self as unknown as {
  addEventListener(type: "message", listener: (event: MessageEvent<PictureJob>) => void): void;
  postMessage(message: PictureAnswer): void;
};

async function smallCopy(bitmap: ImageBitmap, side: number, quality: number): Promise<string | undefined> {
  const size = side > 0 ? thumbnailSize(bitmap.width, bitmap.height, side) : null;
  if (size === null || typeof OffscreenCanvas !== "function") return undefined;
  const canvas = new OffscreenCanvas(size.width, size.height);
  const context = canvas.getContext("2d");
  if (!context) return undefined;
  // "medium" filters through the engine's smaller copies; "high" costs five times as much for a
  // difference nobody sees at thumbnail size.
  context.imageSmoothingQuality = "medium";
  context.drawImage(bitmap, 0, 0, size.width, size.height);
  const jpeg = await canvas.convertToBlob({ type: "image/jpeg", quality });
  return `data:image/jpeg;base64,${base64Of(new Uint8Array(await jpeg.arrayBuffer()))}`;
}

scope.addEventListener("message", (event) => {
  const { id, blob, side, quality } = event.data;
  void (async () => {
    let bitmap: ImageBitmap;
    try {
      bitmap = await createImageBitmap(blob, { imageOrientation: "from-image" });
    } catch {
      scope.postMessage({ id, ok: false });
      return;
    }
    try {
      const { width, height } = bitmap;
      let thumbnail: string | undefined;
      try {
        thumbnail = await smallCopy(bitmap, side, quality);
      } catch {
        thumbnail = undefined;
      }
      scope.postMessage(thumbnail === undefined ? { id, ok: true, width, height } : { id, ok: true, width, height, thumbnail });
    } finally {
      bitmap.close();
    }
  })();
});
