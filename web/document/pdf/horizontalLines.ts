// Thin horizontal strokes of a PDF page (the renderer's operator list) and the underline test.
import { OPS } from "pdfjs-dist/legacy/build/pdf.mjs";
import { boundsThrough, compose, IDENTITY, type Affine } from "./pageView";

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
  if (list.length < 4 || !list.slice(0, 4).every((n) => typeof n === "number" && Number.isFinite(n))) return null;
  return list as number[];
}

function sixNumbers(value: unknown): Affine | null {
  const list = fourNumbers(value);
  if (list === null || list.length < 6 || !list.slice(0, 6).every((n) => typeof n === "number" && Number.isFinite(n))) return null;
  return list.slice(0, 6) as unknown as Affine;
}

/** A path's box [x1, y1, x2, y2] in the space it was drawn in, as a segment in page units when it is one. */
function segmentOf(toPage: Affine, x1: number, y1: number, x2: number, y2: number): HorizontalSegment | null {
  const b = boundsThrough(toPage, x1, y1, x2, y2);
  const w = b.maxX - b.minX;
  const h = b.maxY - b.minY;
  return isThinAndWide(w, h) ? { x: b.minX, y: (b.minY + b.maxY) / 2, w } : null;
}

/**
 * The horizontal segments among the page's paths and rectangles, in operator order, in page
 * units. The renderer gives each path's box in the space it was drawn in; the transforms in force
 * (`cm`, form matrices, annotation placement) and then `view` (the page's viewport transform at
 * scale 1) take it to the page as the reader sees it, where "horizontal" is what the test means.
 */
export function extractHorizontalLines(opList: OperatorListInput, view: Affine): HorizontalSegment[] {
  const segments: HorizontalSegment[] = [];
  let ctm: Affine = IDENTITY;
  const saved: Affine[] = [];
  let toPage = view;
  const setCtm = (next: Affine) => {
    ctm = next;
    toPage = compose(view, ctm);
  };
  for (let i = 0; i < opList.fnArray.length; i++) {
    const args = opList.argsArray[i];
    const fn = opList.fnArray[i];
    switch (fn) {
      case OPS.save:
        saved.push(ctm);
        continue;
      case OPS.restore:
      case OPS.paintFormXObjectEnd:
      case OPS.endAnnotation:
        setCtm(saved.pop() ?? IDENTITY);
        continue;
    }
    if (!Array.isArray(args) || args.length === 0) {
      if (fn === OPS.paintFormXObjectBegin) saved.push(ctm);
      continue;
    }
    if (fn === OPS.transform) {
      const m = sixNumbers(args);
      if (m !== null) setCtm(compose(ctm, m));
    } else if (fn === OPS.paintFormXObjectBegin) {
      saved.push(ctm);
      const m = sixNumbers(args[0]);
      if (m !== null) setCtm(compose(ctm, m));
    } else if (fn === OPS.beginAnnotation) {
      // An annotation is drawn from the page's own space, placed by its transform and matrix.
      saved.push(ctm);
      const place = sixNumbers(args[2]) ?? IDENTITY;
      const matrix = sixNumbers(args[3]) ?? IDENTITY;
      setCtm(compose(place, matrix));
    } else if (fn === OPS.constructPath) {
      const box = fourNumbers(args[2]);
      if (box === null) continue;
      const segment = segmentOf(toPage, box[0]!, box[1]!, box[2]!, box[3]!);
      if (segment) segments.push(segment);
    } else if (fn === OPS.rectangle) {
      const rect = fourNumbers(args);
      if (rect === null) continue;
      const [x, y, w, h] = rect as [number, number, number, number];
      const segment = segmentOf(toPage, x, y, x + w, y + h);
      if (segment) segments.push(segment);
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
