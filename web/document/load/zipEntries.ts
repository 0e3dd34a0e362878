import { unzip, type UnzipFileInfo } from "fflate";
import { kindByExtension } from "./fileKind";
import { sortNatural } from "../model/naturalOrder";

/** Declared-size limits that keep a crafted archive from filling the page's memory. */
export const ZIP_LIMITS = {
  entryBytes: 256 * 1024 * 1024,
  totalBytes: 768 * 1024 * 1024,
};

export interface ZipEntry {
  /** The text after the last "/" of the entry's path. */
  name: string;
  kind: "image" | "pdf";
  bytes: Uint8Array;
}

export interface ZipContents {
  /** Image and PDF entries in natural order of their names (archive order among equal names). */
  entries: ZipEntry[];
  /** "{zip}/{name}" for entries of other kinds and entries over the size limits, in archive order. */
  errors: string[];
}

function baseName(path: string): string {
  const last = path.slice(path.lastIndexOf("/") + 1);
  return last === "" ? path : last;
}

function unzipAsync(
  bytes: Uint8Array,
  filter: (file: UnzipFileInfo) => boolean,
): Promise<Record<string, Uint8Array>> {
  return new Promise((resolve, reject) => {
    unzip(bytes, { filter }, (error, files) => (error ? reject(error) : resolve(files)));
  });
}

/**
 * Reads an archive in memory (nothing touches the disk). Each entry's declared size is checked
 * before it is inflated, and the inflater never writes past the declared size, so the limits hold
 * even for entries that lie about it. Rejects when the archive itself cannot be read.
 */
export async function readZipEntries(
  bytes: Uint8Array,
  zipName: string,
  limits: typeof ZIP_LIMITS = ZIP_LIMITS,
): Promise<ZipContents> {
  const wanted: { path: string; name: string; kind: "image" | "pdf"; order: number }[] = [];
  const errors: string[] = [];
  let total = 0;
  const files = await unzipAsync(bytes, (file) => {
    if (file.name.endsWith("/")) return false;
    const name = baseName(file.name);
    const kind = kindByExtension(name);
    if (kind !== "image" && kind !== "pdf") {
      errors.push(`${zipName}/${name}`);
      return false;
    }
    if (file.originalSize > limits.entryBytes || total + file.originalSize > limits.totalBytes) {
      errors.push(`${zipName}/${name}`);
      return false;
    }
    total += file.originalSize;
    wanted.push({ path: file.name, name, kind, order: wanted.length });
    return true;
  });
  const entries: ZipEntry[] = [];
  for (const entry of wanted) {
    const data = files[entry.path];
    if (data) entries.push({ name: entry.name, kind: entry.kind, bytes: data });
  }
  return { entries: sortNatural(entries, (entry) => entry.name), errors };
}
