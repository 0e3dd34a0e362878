import { inflate, inflateSync } from "fflate";
import { kindByExtension } from "./fileKind";
import { sortNatural } from "./naturalOrder";

/** Declared-size limits that keep a crafted archive from filling the page's memory. */
export const ZIP_LIMITS = {
  entryBytes: 256 * 1024 * 1024,
  totalBytes: 768 * 1024 * 1024,
};

export interface ZipEntry {
  /** The text after the last "/" of the entry's path. */
  name: string;
  kind: "image" | "pdf";
  /**
   * Reads and inflates the entry's bytes from the archive; rejects when they cannot be read. Each
   * call reads again, so nothing of the archive stays in memory between the entries.
   */
  read(): Promise<Uint8Array>;
  /**
   * The bytes, and a blob of them of the given type: for an entry stored as it is, a slice of the
   * archive itself, which copies nothing.
   */
  readWithBlob(type: string): Promise<{ bytes: Uint8Array; blob: Blob }>;
}

export interface ZipContents {
  /** Image and PDF entries in natural order of their names (archive order among equal names). */
  entries: ZipEntry[];
  /** "{zip}/{name}" for entries of other kinds and entries over the size limits, in archive order. */
  errors: string[];
}

const END_OF_DIRECTORY = 0x06054b50;
const END_OF_DIRECTORY_64 = 0x06064b50;
const END_LOCATOR_64 = 0x07064b50;
const DIRECTORY_ENTRY = 0x02014b50;
const LOCAL_HEADER = 0x04034b50;
const STORED = 0;
const DEFLATED = 8;
/** Deflate cannot grow data by more than this factor; an entry that claims more is not real. */
const MOST_DEFLATE_RATIO = 1032;

function bad(what: string): Error {
  return new Error(`not a readable zip archive: ${what}`);
}

async function bytesAt(archive: Blob, start: number, end: number): Promise<Uint8Array> {
  if (start < 0 || end > archive.size || start > end) throw bad("a part lies outside the file");
  return new Uint8Array(await archive.slice(start, end).arrayBuffer());
}

function baseName(path: string): string {
  const last = path.slice(path.lastIndexOf("/") + 1);
  return last === "" ? path : last;
}

const utf8 = new TextDecoder();

/** A name without the UTF-8 flag: one character per byte. */
function byteString(bytes: Uint8Array): string {
  let text = "";
  for (const byte of bytes) text += String.fromCharCode(byte);
  return text;
}

interface Located {
  entries: number;
  directoryStart: number;
  directoryEnd: number;
}

/** Finds the central directory through the end record at the archive's tail (ZIP64 too). */
async function locateDirectory(archive: Blob): Promise<Located> {
  const tailStart = Math.max(0, archive.size - (22 + 0xffff + 20));
  const tail = await bytesAt(archive, tailStart, archive.size);
  const view = new DataView(tail.buffer, tail.byteOffset, tail.byteLength);
  let at = tail.length - 22;
  while (at >= 0 && view.getUint32(at, true) !== END_OF_DIRECTORY) at--;
  if (at < 0) throw bad("no end of central directory");
  let entries = view.getUint16(at + 10, true);
  let size = view.getUint32(at + 12, true);
  let start = view.getUint32(at + 16, true);
  if (at >= 20 && view.getUint32(at - 20, true) === END_LOCATOR_64) {
    const recordAt = Number(view.getBigUint64(at - 12, true));
    const record = await bytesAt(archive, recordAt, recordAt + 56);
    const r = new DataView(record.buffer, record.byteOffset, record.byteLength);
    if (r.getUint32(0, true) !== END_OF_DIRECTORY_64) throw bad("broken ZIP64 end record");
    entries = Number(r.getBigUint64(32, true));
    size = Number(r.getBigUint64(40, true));
    start = Number(r.getBigUint64(48, true));
  }
  return { entries, directoryStart: start, directoryEnd: start + size };
}

interface DirectoryEntry {
  path: string;
  method: number;
  storedSize: number;
  originalSize: number;
  localHeader: number;
}

/** The central directory's entries, in archive order. */
function* directoryEntries(directory: Uint8Array, count: number): Generator<DirectoryEntry> {
  const view = new DataView(directory.buffer, directory.byteOffset, directory.byteLength);
  let at = 0;
  for (let i = 0; i < count; i++) {
    if (at + 46 > directory.length || view.getUint32(at, true) !== DIRECTORY_ENTRY) throw bad("broken central directory");
    const flags = view.getUint16(at + 8, true);
    const method = view.getUint16(at + 10, true);
    let storedSize = view.getUint32(at + 20, true);
    let originalSize = view.getUint32(at + 24, true);
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const commentLength = view.getUint16(at + 32, true);
    let localHeader = view.getUint32(at + 42, true);
    const nameBytes = directory.subarray(at + 46, at + 46 + nameLength);
    const path = flags & 0x800 ? utf8.decode(nameBytes) : byteString(nameBytes);
    // ZIP64: the sizes and the offset that do not fit in 32 bits follow in this order.
    let extra = at + 46 + nameLength;
    const extraEnd = extra + extraLength;
    while (extra + 4 <= extraEnd) {
      const id = view.getUint16(extra, true);
      const length = view.getUint16(extra + 2, true);
      if (id === 0x0001) {
        let field = extra + 4;
        const next = () => {
          const value = Number(view.getBigUint64(field, true));
          field += 8;
          return value;
        };
        if (originalSize === 0xffffffff) originalSize = next();
        if (storedSize === 0xffffffff) storedSize = next();
        if (localHeader === 0xffffffff) localHeader = next();
      }
      extra += 4 + length;
    }
    at = extraEnd + commentLength;
    yield { path, method, storedSize, originalSize, localHeader };
  }
}

/** Where the entry's bytes as stored start, found through its local header. */
async function dataStart(archive: Blob, entry: DirectoryEntry): Promise<number> {
  const header = await bytesAt(archive, entry.localHeader, entry.localHeader + 30);
  const view = new DataView(header.buffer, header.byteOffset, header.byteLength);
  if (view.getUint32(0, true) !== LOCAL_HEADER) throw bad("broken local header");
  return entry.localHeader + 30 + view.getUint16(26, true) + view.getUint16(28, true);
}

async function storedBytes(archive: Blob, entry: DirectoryEntry): Promise<Uint8Array> {
  const start = await dataStart(archive, entry);
  return bytesAt(archive, start, start + entry.storedSize);
}

async function withBlob(archive: Blob, entry: DirectoryEntry, type: string): Promise<{ bytes: Uint8Array; blob: Blob }> {
  if (entry.method !== STORED) {
    const bytes = await inflated(await storedBytes(archive, entry), entry);
    return { bytes, blob: new Blob([bytes as Uint8Array<ArrayBuffer>], { type }) };
  }
  const start = await dataStart(archive, entry);
  if (start + entry.storedSize > archive.size) throw bad("a part lies outside the file");
  const blob = archive.slice(start, start + entry.storedSize, type);
  return { bytes: new Uint8Array(await blob.arrayBuffer()), blob };
}

/** Entries that inflate to more than this, and shrank well, are inflated off the page's thread. */
const INFLATE_HERE_BELOW = 512 * 1024;

function inflated(stored: Uint8Array, entry: DirectoryEntry): Promise<Uint8Array> {
  if (entry.method === STORED) return Promise.resolve(stored);
  // Never more than the declared size: the output buffer is that large and is not grown.
  if (entry.originalSize < INFLATE_HERE_BELOW || entry.storedSize > 0.8 * entry.originalSize) {
    return Promise.resolve(inflateSync(stored, { out: new Uint8Array(entry.originalSize) }));
  }
  return new Promise((resolve, reject) => {
    inflate(stored, { size: entry.originalSize, consume: true }, (error, data) => (error ? reject(error) : resolve(data)));
  });
}

/**
 * Lists an archive's entries from its central directory, reading only the directory: each entry's
 * bytes are read from the archive when asked for. The declared sizes are checked before anything
 * is inflated, and the inflater never writes past the declared size, so the limits hold even for
 * entries that lie about it. Rejects when the archive itself cannot be read.
 */
export async function readZipEntries(
  archive: Blob,
  zipName: string,
  limits: typeof ZIP_LIMITS = ZIP_LIMITS,
): Promise<ZipContents> {
  const located = await locateDirectory(archive);
  const directory = await bytesAt(archive, located.directoryStart, located.directoryEnd);
  const wanted: { entry: DirectoryEntry; name: string; kind: "image" | "pdf" }[] = [];
  const errors: string[] = [];
  let total = 0;
  for (const entry of directoryEntries(directory, located.entries)) {
    if (entry.path.endsWith("/")) continue;
    const name = baseName(entry.path);
    const kind = kindByExtension(name);
    if (kind !== "image" && kind !== "pdf") {
      errors.push(`${zipName}/${name}`);
      continue;
    }
    if (entry.method !== STORED && entry.method !== DEFLATED) throw bad(`unknown compression ${entry.method}`);
    if (entry.localHeader + 30 > archive.size) throw bad("an entry lies outside the file");
    if (entry.method === DEFLATED && entry.originalSize > entry.storedSize * MOST_DEFLATE_RATIO) throw bad("impossible entry size");
    const size = entry.method === STORED ? entry.storedSize : entry.originalSize;
    if (size > limits.entryBytes || total + size > limits.totalBytes) {
      errors.push(`${zipName}/${name}`);
      continue;
    }
    total += size;
    wanted.push({ entry, name, kind });
  }
  const entries: ZipEntry[] = wanted.map(({ entry, name, kind }) => ({
    name,
    kind,
    read: async () => inflated(await storedBytes(archive, entry), entry),
    readWithBlob: (type) => withBlob(archive, entry, type),
  }));
  return { entries: sortNatural(entries, (entry) => entry.name), errors };
}
