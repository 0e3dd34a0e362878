import { extensionOf } from "./fileKind";

/**
 * Natural size of an image given as a data URL; rejects when it does not decode. The image lets go
 * of the picture once its size is known: a dropped image holds its loaded bytes and the copies of
 * its (page-sized) address until the engine happens to collect it, which may be minutes away.
 */
export function decodeImageSize(dataUrl: string): Promise<{ width: number; height: number }> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => {
      const { naturalWidth: width, naturalHeight: height } = image;
      image.removeAttribute("src");
      if (width > 0 && height > 0) resolve({ width, height });
      else reject(new Error("image has no size"));
    };
    image.onerror = () => {
      image.removeAttribute("src");
      reject(new Error("image does not decode"));
    };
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

interface Base64Bytes {
  toBase64?: () => string;
}

/**
 * Bytes as a data URL of the given type, the same text that reading them as a blob of that type
 * gives. The engine's own Base64 encoder, where it has one, does this in a fraction of the time a
 * blob read takes and without handing the bytes to another process and back.
 */
export function dataUrlOfBytes(bytes: Uint8Array, type: string): Promise<string> {
  const encode = (bytes as Base64Bytes).toBase64;
  if (typeof encode === "function") return Promise.resolve(`data:${type};base64,${encode.call(bytes)}`);
  return readAsDataUrl(new Blob([bytes as Uint8Array<ArrayBuffer>], { type }));
}

interface Base64Decoder {
  fromBase64?: (text: string) => Uint8Array;
}

/** The bytes of a Base64 data URL, as a blob of the type it names. */
export async function blobOfDataUrl(dataUrl: string): Promise<Blob> {
  const comma = dataUrl.indexOf(",");
  const head = dataUrl.slice(0, Math.max(0, comma));
  const type = head.slice(5).split(";")[0] ?? "";
  const decode = (Uint8Array as unknown as Base64Decoder).fromBase64;
  if (typeof decode === "function" && head.endsWith(";base64")) {
    return new Blob([decode(dataUrl.slice(comma + 1)) as Uint8Array<ArrayBuffer>], { type });
  }
  return (await fetch(dataUrl)).blob();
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
