// The records the translated-PDF writer works on. Positions are PDF points from the top-left
// corner of the page as the reader sees it (cropped to its crop box, turned by its /Rotate; y
// grows downwards), as the item boxes of the viewer hold them.
import type { PDFDocumentProxy } from "pdfjs-dist";
import type { LangCode } from "../../shell/i18n";
import type { FontFetchLimits } from "./fonts";

/** One translated item handed to the writer. */
export interface ExportItem {
  /** 1-based number of the page in the uploaded PDF (its own number, not its place in the viewer). */
  pageNum: number;
  x: number;
  y: number;
  w: number;
  h: number;
  /** The text to draw (never blank). */
  text: string;
  /** Font size in points; 0 or missing takes the size from the box height. */
  fontSize: number;
  /** The recognised source text (carried, not drawn). */
  original: string;
  bold?: boolean;
  underline?: boolean;
}

export interface ExportOptions {
  /** Selects the font list. */
  targetLang: LangCode;
  /** The renderer's open document of the same PDF; without it no graphic strips are made. */
  rendererDoc?: PDFDocumentProxy | null;
  /** Pages per source page, itself included (3 when not given). */
  maxPagesPerOriginal?: number;
  /** Font addresses to try in order; the settings' list for the target language when not given. */
  fontUrls?: readonly string[];
  /** Time and size limits of the font downloads. */
  fontLimits?: FontFetchLimits;
}

/** What the export could not put on paper, counted in items (an item counts once). */
export interface LeftOutCounts {
  /** Items that found no room even after the continuation pages. */
  notPlaced: number;
  /** Items with at least one line the font could not draw (skipped). */
  linesSkipped: number;
  /** Items with characters the font has no glyph for (drawn as empty boxes). */
  missingGlyphs: number;
  /** Items placed so tall that lines fall below the page's bottom edge (those lines are not drawn). */
  cutOff: number;
}

export interface ExportResult {
  bytes: Uint8Array;
  /** Items whose text is not (fully) in the result: the union of the counts below. */
  leftOut: number;
  leftOutDetail: LeftOutCounts;
  /** The font the text is drawn with ("Helvetica" after every address failed). */
  fontName: string;
}

/** A paragraph: one item of a page as the writer lays it out. */
export interface Paragraph {
  origX: number;
  origY: number;
  origW: number;
  origH: number;
  text: string;
  fontSize: number;
  bold: boolean;
  underline: boolean;
  lines: string[];
  newH: number;
  /** 0 = the source page, 1 and 2 = its continuation pages, -1 = not drawn. */
  pageIndex: number;
  /** Top on its page, from the top edge. */
  finalY: number;
  /** Index of the item within its page's items (ties in the sort keep this order). */
  order: number;
}

/** A horizontal non-text band of a source page, rendered at scale 2. */
export interface GraphicStrip {
  yTop: number;
  yBottom: number;
  pngBytes: Uint8Array;
  pngWidth: number;
  pngHeight: number;
}

export interface PlacedStrip extends GraphicStrip {
  pageIndex: number;
  finalY: number;
}
