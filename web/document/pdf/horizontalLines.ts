// Thin horizontal strokes of a PDF page (the renderer's operator list) and the underline test.
import { OPS } from "pdfjs-dist/legacy/build/pdf.mjs";

/** A horizontal stroke: left end, vertical centre (page units), length. */
export interface HorizontalSegment {
  x: number;
  y: number;
  w: number;
}

/** The part of the renderer's operator list that is read here. */
export interface OperatorListInput {
  fnArray: ArrayLike<number>;
  argsArray: ArrayLike<unknown>;
}

function isThinAndWide(w: number, h: number): boolean {
  return w > 5 * h && h < 3 && w > 5;
}

function fourNumbers(value: unknown): number[] | null {
  if (value === null || typeof value !== "object" || !("length" in value)) return null;
  const list = Array.from(value as ArrayLike<unknown>);
  if (list.length < 4 || !list.slice(0, 4).every((n) => typeof n === "number")) return null;
  return list as number[];
}

/**
 * The horizontal segments among the page's paths and rectangles, in operator order. Coordinates
 * are the renderer's, as they are; `pageViewportHeight` turns their upward y into page units.
 */
export function extractHorizontalLines(opList: OperatorListInput, pageViewportHeight: number): HorizontalSegment[] {
  const segments: HorizontalSegment[] = [];
  const H = pageViewportHeight;
  for (let i = 0; i < opList.fnArray.length; i++) {
    const args = opList.argsArray[i];
    if (!Array.isArray(args) || args.length === 0) continue;
    const fn = opList.fnArray[i];
    if (fn === OPS.constructPath) {
      const box = fourNumbers(args[2]);
      if (box === null) continue;
      const [minX, minY, maxX, maxY] = box as [number, number, number, number];
      const w = maxX - minX;
      const h = maxY - minY;
      if (isThinAndWide(w, h)) segments.push({ x: minX, y: H - (minY + maxY) / 2, w });
    } else if (fn === OPS.rectangle) {
      const rect = fourNumbers(args);
      if (rect === null) continue;
      const [x, y, w, h] = rect as [number, number, number, number];
      if (isThinAndWide(w, h)) segments.push({ x, y: H - (y + h / 2), w });
    }
  }
  return segments;
}

/** The part of a line that the underline test reads. */
export interface UnderlineTarget {
  x: number;
  w: number;
  baselineY: number;
  fontHeight: number;
}

/** A segment just under the baseline (2 points above it at most) that covers over half the shorter of the two. */
export function isUnderlined(line: UnderlineTarget, segments: readonly HorizontalSegment[]): boolean {
  return segments.some((s) => {
    const distance = s.y - line.baselineY;
    if (distance < -2 || distance > line.fontHeight * 0.5) return false;
    const overlap = Math.max(0, Math.min(s.x + s.w, line.x + line.w) - Math.max(s.x, line.x));
    return overlap > Math.min(line.w, s.w) * 0.5;
  });
}
