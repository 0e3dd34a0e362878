export type FileKind = "image" | "pdf" | "zip" | "other";

const IMAGE_EXTENSIONS = new Set(["jpg", "jpeg", "png", "webp", "gif", "bmp"]);

/** The lower-cased text after the last "." of a name ("" without a dot). */
export function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}

/** Kind by extension alone (zip entries carry no MIME type). */
export function kindByExtension(name: string): FileKind {
  const ext = extensionOf(name);
  if (IMAGE_EXTENSIONS.has(ext)) return "image";
  if (ext === "pdf") return "pdf";
  if (ext === "zip") return "zip";
  return "other";
}

/** Kind of a chosen or dropped file, by its MIME type or its extension. */
export function kindOfFile(file: { name: string; type?: string }): FileKind {
  const type = (file.type ?? "").toLowerCase();
  const byExt = kindByExtension(file.name);
  if (type.startsWith("image/") || byExt === "image") return "image";
  if (type === "application/pdf" || byExt === "pdf") return "pdf";
  if (type === "application/zip" || type === "application/x-zip-compressed" || byExt === "zip") return "zip";
  return "other";
}

export type UploadRefusal = "several-zips" | "zip-with-others" | "pdf-with-images";

/**
 * The first refusal that applies to a load, or null. Files of other kinds take no part.
 */
export function uploadRefusal(kinds: readonly FileKind[]): UploadRefusal | null {
  const zips = kinds.filter((k) => k === "zip").length;
  const pdfs = kinds.filter((k) => k === "pdf").length;
  const images = kinds.filter((k) => k === "image").length;
  if (zips > 1) return "several-zips";
  if (zips === 1 && pdfs + images > 0) return "zip-with-others";
  if (pdfs > 0 && images > 0) return "pdf-with-images";
  return null;
}
