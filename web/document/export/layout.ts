// Where each translated paragraph of a source page goes: pushed down below grown paragraphs,
// moved to continuation pages when it passes the bottom margin, and where the page's graphic
// strips follow them. Pure arithmetic, no PDF objects.
import type { ExportItem, GraphicStrip, Paragraph, PlacedStrip } from "./types";
import { wrapText, type MeasuringFont } from "./wrap";

export const MAX_PAGES_PER_ORIGINAL = 3;
export const LINE_HEIGHT_FACTOR = 1.2;
export const PARAGRAPH_GAP = 2;
export const PAGE_TOP_MARGIN = 50;
export const PAGE_BOTTOM_MARGIN = 60;
export const DRAWN_WHITEOUT = 3;
export const TEXT_INSET = 1;
export const BASELINE_RAISE = 0.22;
export const BOLD_OFFSET = 0.4;
export const UNDERLINE_GAP = 1.5;
export const HEADER_X = 50;
export const HEADER_BASELINE = 30;
export const HEADER_SIZE = 9;
export const HEADER_GREY = 0.5;
export const STRIP_SCALE = 2;

/** The item's font size, or max(8, round(h × 0.75)) for an item without one. */
export function paragraphFontSize(item: Pick<ExportItem, "fontSize" | "h">): number {
  if (Number.isFinite(item.fontSize) && item.fontSize > 0) return item.fontSize;
  const h = Number.isFinite(item.h) ? item.h : 0;
  return Math.max(8, Math.round(h * 0.75));
}

export function lineHeight(fontSize: number): number {
  return LINE_HEIGHT_FACTOR * fontSize;
}

export function paragraphHeight(lineCount: number, fontSize: number): number {
  return lineCount * lineHeight(fontSize) + PARAGRAPH_GAP;
}

function finite(value: number): number {
  return Number.isFinite(value) ? value : 0;
}

/** One paragraph per item, wrapped to the item's width, sorted by top (ties in item order). */
export function makeParagraphs(items: readonly ExportItem[], font: MeasuringFont | null): Paragraph[] {
  const paragraphs = items.map((item, order): Paragraph => {
    const fontSize = paragraphFontSize(item);
    const origW = Math.max(0, finite(item.w));
    const lines = wrapText(item.text, origW, fontSize, font);
    return {
      origX: finite(item.x),
      origY: finite(item.y),
      origW,
      origH: Math.max(0, finite(item.h)),
      text: item.text,
      fontSize,
      bold: item.bold === true,
      underline: item.underline === true,
      lines,
      newH: paragraphHeight(lines.length, fontSize),
      pageIndex: 0,
      finalY: finite(item.y),
      order,
    };
  });
  return paragraphs.sort((a, b) => a.origY - b.origY || a.order - b.order);
}

/**
 * Pushes every paragraph down by the growth of the paragraphs above it (in sorted order),
 * whatever its horizontal place.
 */
export function pushDown(paragraphs: Paragraph[]): void {
  let shift = 0;
  for (const p of paragraphs) {
    p.finalY = p.origY + shift;
    shift += Math.max(0, p.newH - p.origH);
  }
}

/**
 * Moves what passes the bottom margin to the next continuation page (top margin 50) while
 * there is one left; what still does not fit on the last allowed page is not drawn (-1).
 * Returns the number of continuation pages used.
 */
export function paginate(paragraphs: Paragraph[], pageHeight: number, maxPagesPerOriginal = MAX_PAGES_PER_ORIGINAL): number {
  const limit = pageHeight - PAGE_BOTTOM_MARGIN;
  let page = 0;
  let base = 0;
  for (const p of paragraphs) {
    const local = p.finalY - base;
    const overflows = local + p.newH > limit;
    if (overflows && page < maxPagesPerOriginal - 1) {
      page += 1;
      base = p.finalY - PAGE_TOP_MARGIN;
      p.pageIndex = page;
      p.finalY = PAGE_TOP_MARGIN;
    } else if (overflows) {
      p.pageIndex = -1;
    } else {
      p.pageIndex = page;
      p.finalY = local;
    }
  }
  return page;
}

/**
 * Each strip follows the first placed paragraph whose box ends below the strip's top, keeping
 * its distance above it; a strip with no such paragraph stays on the source page.
 */
export function placeStrips(strips: readonly GraphicStrip[], paragraphs: readonly Paragraph[]): PlacedStrip[] {
  return strips.map((strip) => {
    const anchor = paragraphs.find((p) => p.pageIndex >= 0 && p.origY + p.origH > strip.yTop);
    if (!anchor) return { ...strip, pageIndex: 0, finalY: strip.yTop };
    return { ...strip, pageIndex: anchor.pageIndex, finalY: anchor.finalY - (anchor.origY - strip.yTop) };
  });
}

/** A rectangle from the page's top edge. */
export interface TopRect {
  x: number;
  top: number;
  width: number;
  height: number;
}

/** The white-out over an item's box on its source page. */
export function sourceWhiteout(p: Paragraph): TopRect {
  const pad = Math.max(3, 0.2 * p.origH);
  return { x: p.origX - 3, top: p.origY - pad, width: p.origW + 6, height: p.origH + 2 * pad };
}

/** The white-out over the paragraph's new area at its drawn place. */
export function drawnWhiteout(p: Paragraph): TopRect {
  const d = DRAWN_WHITEOUT;
  return { x: p.origX - d, top: p.finalY - d, width: p.origW + 2 * d, height: p.newH + 2 * d };
}

/** Baseline of line i, from the page's top edge. */
export function baselineOf(p: Paragraph, lineIndex: number): number {
  return p.finalY + lineIndex * lineHeight(p.fontSize) + p.fontSize - BASELINE_RAISE * p.fontSize;
}

export function underlineThickness(fontSize: number): number {
  return Math.max(0.5, 0.06 * fontSize);
}

export function continuationHeader(sourcePageNum: number, k: number, m: number): string {
  return `— Page ${sourcePageNum} continued (${k}/${m}) —`;
}
