// The system's PDF tools (qpdf, poppler) run on bytes, for checking what the writer produced.
import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);

async function withFile<T>(bytes: Uint8Array, use: (path: string, dir: string) => Promise<T>): Promise<T> {
  const dir = mkdtempSync(join(tmpdir(), "qorvel-export-"));
  try {
    const path = join(dir, "in.pdf");
    writeFileSync(path, bytes);
    return await use(path, dir);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** qpdf --check's verdict: ok, with its output for a failure message. */
export function qpdfCheck(bytes: Uint8Array): Promise<{ ok: boolean; output: string }> {
  return withFile(bytes, async (path) => {
    try {
      const { stdout, stderr } = await run("qpdf", ["--check", path]);
      return { ok: true, output: stdout + stderr };
    } catch (error) {
      const e = error as { stdout?: string; stderr?: string; code?: number };
      // Exit code 3 means warnings only; anything else is a broken file.
      return { ok: e.code === 3, output: `${e.stdout ?? ""}${e.stderr ?? ""}` };
    }
  });
}

/** pdftotext of one page (1-based), in the order the page draws its text. */
export function pageText(bytes: Uint8Array, page: number): Promise<string> {
  return withFile(bytes, async (path) => {
    const { stdout } = await run("pdftotext", ["-raw", "-enc", "UTF-8", "-f", String(page), "-l", String(page), path, "-"]);
    return stdout;
  });
}

/** Number of pages as poppler sees them. */
export function pageCount(bytes: Uint8Array): Promise<number> {
  return withFile(bytes, async (path) => {
    const { stdout } = await run("pdfinfo", [path]);
    const match = /^Pages:\s+(\d+)/mu.exec(stdout);
    if (!match) throw new Error(`pdfinfo gave no page count: ${stdout}`);
    return Number(match[1]);
  });
}

export interface GrayImage {
  width: number;
  height: number;
  /** One byte per pixel, 0 black to 255 white. */
  data: Uint8Array;
}

/**
 * pdftoppm's rendering of one page in grey at `dpi` (72: one pixel per point), of its crop box
 * and turned by its /Rotate: the page as a reader sees it.
 */
export function renderGray(bytes: Uint8Array, page: number, dpi = 72): Promise<GrayImage> {
  return withFile(bytes, async (path, dir) => {
    const out = join(dir, "page");
    await run("pdftoppm", ["-gray", "-cropbox", "-r", String(dpi), "-f", String(page), "-l", String(page), "-singlefile", path, out]);
    const pgm = readFileSync(`${out}.pgm`);
    // "P5\n{w} {h}\n255\n" then the pixels.
    const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/u.exec(pgm.subarray(0, 64).toString("latin1"));
    if (!header) throw new Error("pdftoppm wrote no PGM");
    const width = Number(header[1]);
    const height = Number(header[2]);
    return { width, height, data: new Uint8Array(pgm.subarray(header[0].length, header[0].length + width * height)) };
  });
}

/** Dark pixels (below 128) inside a rectangle given in pixels from the top-left corner. */
export function inkIn(image: GrayImage, x: number, top: number, width: number, height: number): number {
  let dark = 0;
  for (let y = Math.max(0, Math.floor(top)); y < Math.min(image.height, Math.ceil(top + height)); y += 1) {
    for (let col = Math.max(0, Math.floor(x)); col < Math.min(image.width, Math.ceil(x + width)); col += 1) {
      if (image.data[y * image.width + col]! < 128) dark += 1;
    }
  }
  return dark;
}

export interface InkBounds {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** The smallest rectangle (pixels from the top-left corner) holding every dark pixel, or null. */
export function inkBounds(image: GrayImage): InkBounds | null {
  let bounds: InkBounds | null = null;
  for (let y = 0; y < image.height; y += 1) {
    for (let x = 0; x < image.width; x += 1) {
      if (image.data[y * image.width + x]! >= 128) continue;
      if (bounds === null) bounds = { left: x, top: y, right: x + 1, bottom: y + 1 };
      else {
        bounds.left = Math.min(bounds.left, x);
        bounds.right = Math.max(bounds.right, x + 1);
        bounds.top = Math.min(bounds.top, y);
        bounds.bottom = Math.max(bounds.bottom, y + 1);
      }
    }
  }
  return bounds;
}

/** Writes the picture as a PGM file, for a look at what a test saw. */
export function writeGray(image: GrayImage, path: string): void {
  writeFileSync(path, Buffer.concat([Buffer.from(`P5\n${image.width} ${image.height}\n255\n`, "latin1"), Buffer.from(image.data)]));
}

export interface WordBox {
  text: string;
  xMin: number;
  yMin: number;
  xMax: number;
  yMax: number;
}

/** pdftotext's words of one page with their boxes in points from the top-left corner of the crop box, page turned as shown. */
export function wordBoxes(bytes: Uint8Array, page: number): Promise<WordBox[]> {
  return withFile(bytes, async (path) => {
    const { stdout } = await run("pdftotext", ["-bbox", "-cropbox", "-enc", "UTF-8", "-f", String(page), "-l", String(page), path, "-"]);
    const words: WordBox[] = [];
    const unescape = (t: string) => t.replace(/&lt;/gu, "<").replace(/&gt;/gu, ">").replace(/&quot;/gu, '"').replace(/&amp;/gu, "&");
    for (const m of stdout.matchAll(/<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">([^<]*)<\/word>/gu)) {
      words.push({ text: unescape(m[5]!), xMin: Number(m[1]), yMin: Number(m[2]), xMax: Number(m[3]), yMax: Number(m[4]) });
    }
    return words;
  });
}

/** Encrypts a PDF with qpdf (empty user password). */
export function encryptPdf(bytes: Uint8Array): Promise<Uint8Array> {
  return withFile(bytes, async (path, dir) => {
    const out = join(dir, "out.pdf");
    await run("qpdf", ["--encrypt", "", "owner-secret", "256", "--", path, out]);
    return new Uint8Array(readFileSync(out));
  });
}
