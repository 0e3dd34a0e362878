// The non-text bands of a source page: what lies between the translated items (figures,
// rules), cut out of the rendered page so they can follow the items onto continuation pages.
import type { PDFDocumentProxy } from "pdfjs-dist";
import { releaseCanvas, renderPdfPageToCanvas } from "../pdf/pdfRender";
import { encodePng } from "./png";
import { STRIP_SCALE } from "./layout";
import type { GraphicStrip } from "./types";

/** RGBA pixels, row after row (the shape of a canvas's ImageData). */
export interface PixelRows {
  data: Uint8Array | Uint8ClampedArray;
  width: number;
  height: number;
}

export interface TextBox {
  y: number;
  h: number;
}

/**
 * True when more than 99 % of the sampled pixels (every 4th in both directions) are white,
 * i.e. red, green and blue all above 245.
 */
export function isMostlyWhite(data: Uint8Array | Uint8ClampedArray, width: number, height: number): boolean {
  let sampled = 0;
  let white = 0;
  for (let y = 0; y < height; y += 4) {
    for (let x = 0; x < width; x += 4) {
      const i = (y * width + x) * 4;
      sampled += 1;
      if (data[i]! > 245 && data[i + 1]! > 245 && data[i + 2]! > 245) white += 1;
    }
  }
  return sampled === 0 || white / sampled > 0.99;
}

/** The bands between the text boxes, in points from the top, top to bottom. */
export function stripBands(boxes: readonly TextBox[], pageHeight: number): { yTop: number; yBottom: number }[] {
  const sorted = [...boxes].sort((a, b) => a.y - b.y);
  const bands: { yTop: number; yBottom: number }[] = [];
  let cursor = 0;
  for (const box of sorted) {
    if (box.y > cursor) bands.push({ yTop: cursor, yBottom: box.y });
    cursor = box.y + box.h;
  }
  if (cursor < pageHeight) bands.push({ yTop: cursor, yBottom: pageHeight });
  return bands;
}

/**
 * Cuts the strips out of a page rendered at `scale`: the text boxes' rows are painted white
 * first (in place), bands under one pixel high and mostly white bands are left out.
 */
export function cutGraphicStrips(page: PixelRows, boxes: readonly TextBox[], scale = STRIP_SCALE): GraphicStrip[] {
  const { data, width, height } = page;
  const stride = width * 4;
  for (const box of boxes) {
    const from = Math.max(0, Math.floor(box.y * scale));
    const to = Math.min(height, Math.ceil((box.y + box.h) * scale));
    if (to > from) data.fill(255, from * stride, to * stride);
  }
  const strips: GraphicStrip[] = [];
  for (const band of stripBands(boxes, height / scale)) {
    if ((band.yBottom - band.yTop) * scale < 1) continue;
    const from = Math.max(0, Math.floor(band.yTop * scale));
    const to = Math.min(height, Math.max(from + 1, Math.round(band.yBottom * scale)));
    if (to <= from) continue;
    const rows = data.slice(from * stride, to * stride);
    if (isMostlyWhite(rows, width, to - from)) continue;
    strips.push({ ...band, pngBytes: encodePng(rows, width, to - from), pngWidth: width, pngHeight: to - from });
  }
  return strips;
}

/** Renders the page at `scale` (2) and cuts its graphic strips around the text boxes (points). */
export async function extractGraphicStrips(
  rendererDoc: PDFDocumentProxy,
  pageNum: number,
  boxes: readonly TextBox[],
  scale = STRIP_SCALE,
): Promise<GraphicStrip[]> {
  const { canvas } = await renderPdfPageToCanvas(rendererDoc, pageNum, scale);
  try {
    const context = canvas.getContext("2d");
    if (!context) throw new Error("canvas 2d context unavailable");
    const image = context.getImageData(0, 0, canvas.width, canvas.height);
    return cutGraphicStrips({ data: image.data, width: image.width, height: image.height }, boxes, scale);
  } finally {
    releaseCanvas(canvas);
  }
}
