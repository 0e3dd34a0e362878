// Text fragments of a PDF page and the lines they merge into. Pure: no pdf.js, no DOM.
// Positions are page units: points at scale 1, origin top-left, y growing downward, on the page
// as the reader sees it (cropped and turned as the viewer draws it).
import { compose, type Affine } from "./pageView";

/** Fractions of a fragment's font height above and below its baseline. */
export const ASCENT = 0.88;
export const DESCENT = 0.22;

/** One text item as the PDF renderer reports it, with its font's names already looked up. */
export interface PdfTextItemInput {
  str: string;
  /** [a, b, c, d, e, f]; e and f are the start of the baseline in the page's own space (y upward). */
  transform: readonly number[];
  /** Width in points; absent when the renderer gives none. */
  width?: number;
  /** The font's name, when known. */
  fontName?: string;
  /** The font family that the renderer's style table gives for the font, when known. */
  fontFamily?: string;
}

export interface TextFragment {
  text: string;
  fontHeight: number;
  x: number;
  /** Top of the fragment. */
  y: number;
  baselineY: number;
  w: number;
  h: number;
  bold: boolean;
  fontName: string;
}

export interface PdfTextLine extends TextFragment {
  boldCount: number;
  totalCount: number;
}

const WEIGHT_WORDS = /bold|black|heavy|extrabold/i;

function finiteOr(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

function fontHeightOf(transform: readonly number[]): number {
  const d = Math.abs(finiteOr(transform[3], 0));
  if (d !== 0) return d;
  const a = Math.abs(finiteOr(transform[0], 0));
  return a !== 0 ? a : 10;
}

function finiteTransform(transform: readonly number[]): Affine {
  return [0, 1, 2, 3, 4, 5].map((i) => finiteOr(transform[i], 0)) as unknown as Affine;
}

/**
 * One fragment from one text item; `view` maps the page's own space onto page units (the page's
 * viewport transform at scale 1). The text's matrix is taken through it, so its size and start
 * are those the reader sees.
 */
export function fragmentOf(item: PdfTextItemInput, view: Affine): TextFragment {
  const seen = compose(view, finiteTransform(item.transform));
  // In page units y grows downward: an upright text's matrix reads [s, 0, 0, −s, e, f] there.
  const fontHeight = fontHeightOf(seen);
  const [x, baselineY] = [seen[4], seen[5]];
  const w =
    typeof item.width === "number" && Number.isFinite(item.width) ? item.width : item.str.length * fontHeight * 0.5;
  const fontName = item.fontName ?? "";
  return {
    text: item.str,
    fontHeight,
    x,
    y: baselineY - fontHeight * ASCENT,
    baselineY,
    w,
    h: fontHeight * (ASCENT + DESCENT),
    bold: WEIGHT_WORDS.test(fontName) || WEIGHT_WORDS.test(item.fontFamily ?? ""),
    fontName,
  };
}

/** Fragments of every item whose string is not empty; white-space-only strings count. */
export function fragmentsOf(items: readonly PdfTextItemInput[], view: Affine): TextFragment[] {
  const fragments: TextFragment[] = [];
  for (const item of items) {
    if (typeof item.str !== "string" || item.str === "") continue;
    fragments.push(fragmentOf(item, view));
  }
  return fragments;
}

/** Reading order: top to bottom, tops within half the smaller font height counting as one row. */
export function compareFragments(a: TextFragment, b: TextFragment): number {
  const tol = Math.min(a.fontHeight, b.fontHeight) * 0.5;
  if (Math.abs(a.y - b.y) > tol) return a.y - b.y;
  return a.x - b.x;
}

/** A stable sort of a copy (Array.prototype.sort is stable). */
export function sortFragments(fragments: readonly TextFragment[]): TextFragment[] {
  return [...fragments].sort(compareFragments);
}

const ENDS_WITH_BLANK = / $/;
const BEGINS_WITH_BLANK = /^ /;

/**
 * Merges sorted fragments into lines. Only the line made last can take a fragment; a line keeps the
 * position of its first fragment. Fragments without visible text are skipped.
 */
export function mergeLines(sorted: readonly TextFragment[]): PdfTextLine[] {
  const lines: PdfTextLine[] = [];
  for (const fragment of sorted) {
    if (fragment.text.trim() === "") continue;
    const last = lines[lines.length - 1];
    if (last !== undefined && Math.abs(fragment.y - last.y) < Math.min(fragment.fontHeight, last.fontHeight) * 0.6) {
      const gap = fragment.x - (last.x + last.w);
      if (gap < fragment.fontHeight * 2.5) {
        const blank =
          gap > fragment.fontHeight * 0.15 && !ENDS_WITH_BLANK.test(last.text) && !BEGINS_WITH_BLANK.test(fragment.text);
        last.text += (blank ? " " : "") + fragment.text;
        last.w = Math.max(last.x + last.w, fragment.x + fragment.w) - last.x;
        last.h = Math.max(last.h, fragment.h);
        last.fontHeight = Math.max(last.fontHeight, fragment.fontHeight);
        if (fragment.bold) last.boldCount += 1;
        last.totalCount += 1;
        continue;
      }
    }
    lines.push({ ...fragment, boldCount: fragment.bold ? 1 : 0, totalCount: 1 });
  }
  return lines;
}
