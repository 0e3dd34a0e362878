import { extensionOf } from "./fileKind";

/** Natural size of an image given as a data URL; rejects when it does not decode. */
export function decodeImageSize(dataUrl: string): Promise<{ width: number; height: number }> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => {
      if (image.naturalWidth > 0 && image.naturalHeight > 0) resolve({ width: image.naturalWidth, height: image.naturalHeight });
      else reject(new Error("image has no size"));
    };
    image.onerror = () => reject(new Error("image does not decode"));
    image.src = dataUrl;
  });
}

/** Reads a file or other blob as a data URL. */
export function readAsDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === "string" ? resolve(reader.result) : reject(new Error("not readable")));
    reader.onerror = () => reject(reader.error ?? new Error("not readable"));
    reader.readAsDataURL(blob);
  });
}

const IMAGE_TYPES: Record<string, string> = {
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  png: "image/png",
  webp: "image/webp",
  gif: "image/gif",
  bmp: "image/bmp",
};

/** The image type that goes with a name's extension ("" when it names none). */
export function imageTypeOf(name: string): string {
  return IMAGE_TYPES[extensionOf(name)] ?? "";
}

/** The text after the first comma of a data URL: its Base64 data without any prefix. */
export function base64OfDataUrl(dataUrl: string): string {
  const comma = dataUrl.indexOf(",");
  return comma < 0 ? "" : dataUrl.slice(comma + 1);
}
