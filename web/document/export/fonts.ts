// The export fonts: their addresses come from the program's settings, their bytes are fetched
// once per address and page life, and only TrueType data is accepted (CFF-flavoured OpenType
// fonts subset into broken fonts).
import { appSettings } from "../../shell/appSettings";
import type { LangCode } from "../../shell/i18n";
import { writerErrors } from "./exportTexts";

/** Font addresses per target language, in the order they are tried (read from the settings). */
export const FONT_URLS: Readonly<Record<LangCode, readonly string[]>> = Object.freeze({
  get KO() {
    return appSettings().fontUrls["KO"] ?? [];
  },
  get EN() {
    return appSettings().fontUrls["EN"] ?? [];
  },
  get JP() {
    return appSettings().fontUrls["JP"] ?? [];
  },
});

export interface FontFetchLimits {
  /** The whole download, answer and body (60 s unless given). */
  timeoutMs?: number;
  /** Larger files are refused (40 MB unless given; the largest listed font is about 15 MB). */
  maxBytes?: number;
}

const DEFAULT_TIMEOUT_MS = 60_000;
const DEFAULT_MAX_BYTES = 40 * 1024 * 1024;

const cache = new Map<string, Uint8Array>();
const inFlight = new Map<string, Promise<Uint8Array>>();

/** Forgets every downloaded font (tests). */
export function clearFontCache(): void {
  cache.clear();
}

function fileNameOf(url: string): string {
  const path = url.split(/[?#]/u)[0] ?? url;
  return path.slice(path.lastIndexOf("/") + 1) || url;
}

function tagAt(bytes: Uint8Array, at: number): string {
  return String.fromCharCode(bytes[at] ?? 0, bytes[at + 1] ?? 0, bytes[at + 2] ?? 0, bytes[at + 3] ?? 0);
}

const REQUIRED_TABLES = ["cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp"];

/**
 * Null for a complete TrueType font; else why the data is refused. Checks the table directory
 * against the data's length, so a cut-off download is refused here instead of breaking the save.
 */
export function trueTypeProblem(bytes: Uint8Array): string | null {
  if (bytes.length < 12) return "not a font file";
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const signature = view.getUint32(0);
  if (signature === 0x4f54544f) return writerErrors.otf;
  if (signature !== 0x00010000 && tagAt(bytes, 0) !== "true") return "not a TrueType font";
  const numTables = view.getUint16(4);
  if (12 + numTables * 16 > bytes.length) return "font table directory cut off";
  const tags = new Set<string>();
  for (let i = 0; i < numTables; i += 1) {
    const record = 12 + i * 16;
    const offset = view.getUint32(record + 8);
    const length = view.getUint32(record + 12);
    if (offset + length > bytes.length) return `font table ${tagAt(bytes, record)} cut off`;
    tags.add(tagAt(bytes, record));
  }
  const missing = REQUIRED_TABLES.filter((tag) => !tags.has(tag));
  return missing.length > 0 ? `font lacks ${missing.join(", ")}` : null;
}

async function readBody(response: Response, maxBytes: number): Promise<Uint8Array> {
  const declared = Number(response.headers.get("content-length"));
  if (Number.isFinite(declared) && declared > maxBytes) throw new Error(`font file too large (${declared} bytes)`);
  if (!response.body) return new Uint8Array(await response.arrayBuffer());
  const reader = response.body.getReader();
  const chunks: Uint8Array[] = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.byteLength;
    if (total > maxBytes) {
      await reader.cancel().catch(() => {});
      throw new Error(`font file too large (over ${maxBytes} bytes)`);
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.byteLength;
  }
  return bytes;
}

async function download(url: string, limits: FontFetchLimits): Promise<Uint8Array> {
  console.log("[pdfExport] 폰트 다운로드 중:", url);
  const controller = new AbortController();
  const timeoutMs = limits.timeoutMs ?? DEFAULT_TIMEOUT_MS;
  const timer = setTimeout(() => controller.abort(new Error(`font download timed out after ${timeoutMs} ms`)), timeoutMs);
  try {
    const response = await fetch(url, { signal: controller.signal });
    if (!response.ok) {
      console.warn(`[pdfExport] 폰트 ${response.status}:`, url);
      await response.body?.cancel().catch(() => {});
      throw new Error(writerErrors.fontStatus(response.status));
    }
    const bytes = await readBody(response, limits.maxBytes ?? DEFAULT_MAX_BYTES);
    const problem = trueTypeProblem(bytes);
    if (problem === writerErrors.otf) {
      console.warn("[pdfExport] OpenType(CFF) 폰트는 사용할 수 없습니다:", url);
      throw new Error(writerErrors.otf);
    }
    if (problem !== null) {
      console.warn(`[pdfExport] ${problem}:`, url);
      throw new Error(problem);
    }
    console.log(`[pdfExport] TTF 다운로드 완료 (${Math.round(bytes.length / 1024)} KB):`, fileNameOf(url));
    return bytes;
  } catch (error) {
    if (controller.signal.aborted && controller.signal.reason instanceof Error) throw controller.signal.reason;
    throw error;
  } finally {
    clearTimeout(timer);
  }
}

/** The font's bytes: from the cache when there; only successful downloads enter it. */
export function fetchFontBytes(url: string, limits: FontFetchLimits = {}): Promise<Uint8Array> {
  const cached = cache.get(url);
  if (cached) return Promise.resolve(cached);
  const pending = inFlight.get(url);
  if (pending) return pending;
  const started = download(url, limits).then(
    (bytes) => {
      cache.set(url, bytes);
      inFlight.delete(url);
      return bytes;
    },
    (error: unknown) => {
      inFlight.delete(url);
      throw error;
    },
  );
  inFlight.set(url, started);
  return started;
}

/** The bytes of the first address that downloads; the last error when all fail. */
export async function fetchFirstAvailableFont(urls: readonly string[], limits: FontFetchLimits = {}): Promise<Uint8Array> {
  let lastError: unknown = new Error(writerErrors.noFontUrl);
  for (const url of urls) {
    try {
      return await fetchFontBytes(url, limits);
    } catch (error) {
      lastError = error;
    }
  }
  throw lastError;
}
