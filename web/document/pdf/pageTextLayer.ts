// Reads what the text road needs of one PDF page through pdf.js: the page's view (its viewport
// at scale 1), the text items with their fonts' real names, and the drawing operators.
import type { PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
import type { OperatorListInput } from "./horizontalLines";
import type { Affine } from "./pageView";
import type { PdfTextItemInput } from "./textLines";

export interface PageTextLayer {
  /** Height of the page's viewport at scale 1 (its rotation applied). */
  pageHeight: number;
  /** The viewport's transform at scale 1: page space to page units (crop box and rotation applied). */
  view: Affine;
  items: PdfTextItemInput[];
  opList: OperatorListInput;
}

interface RawTextItem {
  str?: unknown;
  transform?: unknown;
  width?: unknown;
  fontName?: unknown;
}

/** A font that never arrives (it should always come with the operator list) is not waited for longer. */
const FONT_WAIT_MS = 5000;

/**
 * The font's own name (for example "ABCDEF+Arial-BoldMT"), which tells its weight. Text items only
 * carry pdf.js's id of the font, and the style table only a generic family; the font object itself
 * reaches the page with the operator list.
 */
async function realFontName(page: PDFPageProxy, fontId: string): Promise<string | null> {
  const objs = page.commonObjs;
  const nameOf = (font: unknown): string | null => {
    const name = (font as { name?: unknown } | null)?.name;
    return typeof name === "string" && name !== "" ? name : null;
  };
  if (objs.has(fontId)) return nameOf(objs.get(fontId));
  let timer: ReturnType<typeof setTimeout> | undefined;
  const font = await Promise.race([
    new Promise<unknown>((resolve) => objs.get(fontId, resolve)),
    new Promise<null>((resolve) => (timer = setTimeout(() => resolve(null), FONT_WAIT_MS))),
  ]);
  clearTimeout(timer);
  return nameOf(font);
}

export async function readPageTextLayer(pdfDoc: PDFDocumentProxy, pageNum: number): Promise<PageTextLayer> {
  const page = await pdfDoc.getPage(pageNum);
  const viewport = page.getViewport({ scale: 1 });
  const pageHeight = viewport.height;
  const view = [...viewport.transform] as unknown as Affine;
  const content = await page.getTextContent();
  const opList = await page.getOperatorList();

  const styles = content.styles as Record<string, { fontFamily?: string } | undefined>;
  const fontIds = new Set<string>();
  for (const raw of content.items as RawTextItem[]) if (typeof raw.fontName === "string") fontIds.add(raw.fontName);
  const names = new Map<string, string>();
  await Promise.all(
    [...fontIds].map(async (id) => {
      const name = await realFontName(page, id);
      names.set(id, name ?? id);
    }),
  );

  const items: PdfTextItemInput[] = [];
  for (const raw of content.items as RawTextItem[]) {
    if (typeof raw.str !== "string" || !Array.isArray(raw.transform)) continue;
    const fontId = typeof raw.fontName === "string" ? raw.fontName : undefined;
    items.push({
      str: raw.str,
      transform: raw.transform as number[],
      width: typeof raw.width === "number" ? raw.width : undefined,
      fontName: fontId === undefined ? undefined : names.get(fontId),
      fontFamily: fontId === undefined ? undefined : styles[fontId]?.fontFamily,
    });
  }
  return { pageHeight, view, items, opList };
}
