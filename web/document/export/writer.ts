// The translated-PDF writer: takes the uploaded PDF's bytes as they are, paints each item's box
// white and draws its translation in its place with an embedded font of the target language.
// Text that needs more room pushes what is below it down; what no longer fits moves to up to
// two continuation pages inserted right after its page, together with the page's graphic
// strips between the moved paragraphs.
import { EncryptedPDFError, PDFDocument, StandardFonts, type PDFFont, type PDFPage } from "pdf-lib";
import { LineEncoder, PageContent } from "./pageContent";
import { readerFrameOf } from "./pageFrame";
import { fetchFirstAvailableFont, FONT_URLS, type FontFetchLimits } from "./fonts";
import { evenGlyphFontkit } from "./fontkitSubset";
import { extractGraphicStrips } from "./graphicStrips";
import {
  BOLD_OFFSET,
  HEADER_BASELINE,
  HEADER_GREY,
  HEADER_SIZE,
  HEADER_X,
  MAX_PAGES_PER_ORIGINAL,
  STRIP_SCALE,
  TEXT_INSET,
  UNDERLINE_GAP,
  baselineOf,
  continuationHeader,
  drawnWhiteout,
  makeParagraphs,
  paginate,
  placeStrips,
  pushDown,
  sourceWhiteout,
  underlineThickness,
  type TopRect,
} from "./layout";
import { safeWidthOf } from "./wrap";
import { writerErrors } from "./exportTexts";
import type { ExportItem, ExportOptions, ExportResult, LeftOutCounts, Paragraph, PlacedStrip } from "./types";
import { errorText } from "../../shell/errorText";

const WHITE = 1;
const BLACK = 0;


/** Line breaks inside a line would make pdf-lib start further lines of its own. */
function flattenBreaks(text: string): string {
  return text.replace(/[\t\n\v\f\r\u0085\u2028\u2029]/gu, " ");
}

/**
 * Invisible characters that steer no shaping: the soft hyphen, zero-width space, direction marks,
 * embeddings and isolates, word joiner and invisible operators, the byte-order mark. The font's
 * layout hides them but pdf-lib would still give each a blank's width; taken out, they neither
 * draw nor take room. The joiners (U+200C, U+200D) stay: the layout needs them to shape.
 */
const INVISIBLE = /[\u00ad\u061c\u200b\u200e\u200f\u202a-\u202e\u2060-\u206f\ufeff]/gu;

/** The text as drawn: no invisible characters, no line breaks. */
function drawnText(text: string): string {
  return flattenBreaks(text.replace(INVISIBLE, ""));
}

/** Items of each source page (item order kept), pages ascending; blank texts dropped. */
function itemsByPage(items: readonly ExportItem[]): [number, ExportItem[]][] {
  const groups = new Map<number, ExportItem[]>();
  for (const item of items) {
    if (typeof item.text !== "string") continue;
    const text = drawnText(item.text);
    if (text.trim() === "") continue;
    const list = groups.get(item.pageNum) ?? [];
    list.push(text === item.text ? item : { ...item, text });
    groups.set(item.pageNum, list);
  }
  return [...groups.entries()].sort((a, b) => a[0] - b[0]);
}

interface EmbeddedFont {
  font: PDFFont;
  name: string;
  /**
   * Whether a visible character has no glyph in the font and would show as an empty box (null:
   * the font raises instead, as Helvetica does).
   */
  lacksGlyph: ((codePoint: number) => boolean) | null;
}

/** Characters that need no glyph of their own to be seen (spaces, controls, joiners). */
function needsGlyph(codePoint: number): boolean {
  return !/[\s\p{Cc}\p{Cf}]/u.test(String.fromCodePoint(codePoint));
}

/** The missing-glyph test over the fontkit font under a pdf-lib custom font, where it can be reached. */
function glyphLookup(font: PDFFont): ((codePoint: number) => boolean) | null {
  const inner = (font as unknown as { embedder?: { font?: { hasGlyphForCodePoint?: (cp: number) => boolean } } }).embedder?.font;
  const has = inner?.hasGlyphForCodePoint;
  if (typeof has !== "function") return null;
  const known = new Map<number, boolean>();
  return (codePoint) => {
    let lacks = known.get(codePoint);
    if (lacks === undefined) {
      lacks = needsGlyph(codePoint) && !has.call(inner, codePoint);
      known.set(codePoint, lacks);
    }
    return lacks;
  };
}

async function embedMainFont(pdfDoc: PDFDocument, urls: readonly string[], limits: FontFetchLimits): Promise<EmbeddedFont> {
  try {
    const bytes = await fetchFirstAvailableFont(urls, limits);
    const font = await pdfDoc.embedFont(bytes, { subset: true });
    return { font, name: font.name, lacksGlyph: glyphLookup(font) };
  } catch (error) {
    console.error("[pdfExport] 폰트 임베드 실패, Helvetica 사용:", error);
    const font = await pdfDoc.embedFont(StandardFonts.Helvetica);
    return { font, name: "Helvetica", lacksGlyph: null };
  }
}

function fillWhite(page: PageContent, rect: TopRect, pageHeight: number) {
  page.fillRect(rect.x, pageHeight - rect.top - rect.height, rect.width, rect.height, WHITE);
}

/** Per-item outcome; an item counts once in each kind of loss. */
interface ItemLoss {
  linesSkipped: boolean;
  missingGlyphs: boolean;
  cutOff: boolean;
}

function drawParagraph(page: PageContent, p: Paragraph, pageHeight: number, main: EmbeddedFont): ItemLoss {
  const loss: ItemLoss = { linesSkipped: false, missingGlyphs: false, cutOff: false };
  fillWhite(page, drawnWhiteout(p), pageHeight);
  const x = p.origX + TEXT_INSET;
  p.lines.forEach((line, i) => {
    const baseline = baselineOf(p, i);
    if (baseline - p.fontSize > pageHeight) {
      loss.cutOff = true; // entirely below the page's bottom edge: it could not be seen
      return;
    }
    const y = pageHeight - baseline;
    try {
      const encoded = page.encode(line);
      page.text(line, x, y, p.fontSize, BLACK, encoded);
      if (p.bold) page.text(line, x + BOLD_OFFSET, y, p.fontSize, BLACK, encoded);
    } catch (error) {
      console.error("[pdfExport] drawText 실패:", line.slice(0, 30), error);
      loss.linesSkipped = true;
      return;
    }
    if (main.lacksGlyph && !loss.missingGlyphs) {
      for (const char of line) {
        if (main.lacksGlyph(char.codePointAt(0)!)) {
          loss.missingGlyphs = true;
          break;
        }
      }
    }
    if (p.underline) {
      const lineY = y - UNDERLINE_GAP;
      const width = safeWidthOf(main.font, line, p.fontSize);
      page.hline(x, x + width, lineY, underlineThickness(p.fontSize), BLACK);
    }
  });
  return loss;
}

async function drawStrip(pdfDoc: PDFDocument, page: PDFPage, strip: PlacedStrip, width: number, pageHeight: number) {
  try {
    const image = await pdfDoc.embedPng(strip.pngBytes);
    const height = strip.yBottom - strip.yTop;
    page.drawImage(image, { x: 0, y: pageHeight - strip.finalY - height, width, height });
  } catch (error) {
    console.error("[pdfExport] strip PNG embed 실패:", error);
  }
}

const ENCRYPTED_PREFIX = new EncryptedPDFError().message.slice(0, 40);

/** The uploaded PDF in the writer, from a copy of its bytes. */
async function loadSource(pdfBytes: Uint8Array): Promise<PDFDocument> {
  try {
    return await PDFDocument.load(pdfBytes.slice(), { updateMetadata: false });
  } catch (error) {
    // pdf-lib's error classes are compiled for ES5, where instanceof does not see them.
    if (error instanceof Error && error.message.startsWith(ENCRYPTED_PREFIX)) throw new Error(writerErrors.encrypted);
    throw error;
  }
}

/**
 * Writes the translated PDF. The caller's bytes are not touched. Fails with an error text when
 * the PDF cannot be read or the result cannot be saved; what cannot be drawn is left out and
 * counted in the result.
 */
export async function exportTranslatedPdf(
  pdfBytes: Uint8Array,
  items: readonly ExportItem[],
  options: ExportOptions,
): Promise<ExportResult> {
  const pdfDoc = await loadSource(pdfBytes);
  pdfDoc.registerFontkit(evenGlyphFontkit);
  const urls = options.fontUrls ?? FONT_URLS[options.targetLang] ?? [];
  const main = await embedMainFont(pdfDoc, urls, options.fontLimits ?? {});
  // Custom fonts encode by glyph; the standard font's encoding is left to pdf-lib whole.
  const encoder = new LineEncoder(main.font, main.lacksGlyph !== null);
  const wanted = options.maxPagesPerOriginal ?? MAX_PAGES_PER_ORIGINAL;
  const maxPages = Number.isFinite(wanted) ? Math.max(1, Math.floor(wanted)) : MAX_PAGES_PER_ORIGINAL;

  const lost = { notPlaced: new Set<ExportItem>(), linesSkipped: new Set<ExportItem>(), missingGlyphs: new Set<ExportItem>(), cutOff: new Set<ExportItem>() };
  const noPage = new Set<ExportItem>();
  const sourcePages = pdfDoc.getPages();
  let inserted = 0;

  for (const [pageNum, pageItems] of itemsByPage(items)) {
    const page = Number.isInteger(pageNum) ? sourcePages[pageNum - 1] : undefined;
    if (!page) {
      for (const item of pageItems) noPage.add(item);
      continue;
    }
    // Items are measured on the page as the reader sees it (cropped and turned); so is the layout,
    // and the source page's drawing goes back into its own space through the frame's map.
    const frame = readerFrameOf(page);
    const { width: W, height: H } = frame;
    const paragraphs = makeParagraphs(pageItems, main.font);
    pushDown(paragraphs);
    const continuation = paginate(paragraphs, H, maxPages);

    // Strips are drawn on continuation pages only (the source page keeps its graphics).
    let strips: PlacedStrip[] = [];
    if (options.rendererDoc && continuation > 0) {
      try {
        const cut = await extractGraphicStrips(options.rendererDoc, pageNum, paragraphs.map((p) => ({ y: p.origY, h: p.origH })), STRIP_SCALE);
        strips = placeStrips(cut, paragraphs);
      } catch (error) {
        console.error(`[pdfExport] 페이지 ${pageNum} 그래픽 띠 추출 실패:`, error);
      }
    }

    const sourceIndex = pageNum - 1 + inserted;
    const pages: PDFPage[] = [page];
    for (let k = 1; k <= continuation; k += 1) pages.push(pdfDoc.insertPage(sourceIndex + k, [W, H]));
    inserted += continuation;
    // Strips go in first, through pdf-lib's own stream: the text streams come after them. A strip
    // that would start above the continuation page's top edge (the band right above the first
    // moved paragraph) would show only its lower part; it stays whole on its source page instead.
    for (const strip of strips) {
      if (strip.pageIndex >= 1 && strip.finalY >= 0) await drawStrip(pdfDoc, pages[strip.pageIndex]!, strip, W, H);
    }
    const targets = pages.map((target, k) => new PageContent(pdfDoc, target, main.font, encoder, k === 0 ? frame.toPage : undefined));

    for (const p of paragraphs) fillWhite(targets[0]!, sourceWhiteout(p), H);
    paragraphs.forEach((p) => {
      const item = pageItems[p.order]!;
      if (p.pageIndex < 0) {
        lost.notPlaced.add(item);
        return;
      }
      const loss = drawParagraph(targets[p.pageIndex]!, p, H, main);
      if (loss.linesSkipped) lost.linesSkipped.add(item);
      if (loss.missingGlyphs) lost.missingGlyphs.add(item);
      if (loss.cutOff) lost.cutOff.add(item);
    });
    for (let k = 1; k <= continuation; k += 1) {
      try {
        targets[k]!.text(continuationHeader(pageNum, k, continuation), HEADER_X, H - HEADER_BASELINE, HEADER_SIZE, HEADER_GREY);
      } catch {
        // The header is a courtesy; a font that cannot draw it leaves the page without one.
      }
    }
    for (const target of targets) target.flush();
  }

  let bytes: Uint8Array;
  try {
    bytes = await pdfDoc.save({ addDefaultPage: false });
  } catch (error) {
    console.error("[pdfExport] PDF 저장 실패:", error);
    throw new Error(writerErrors.encoding(errorText(error)));
  }
  const all = new Set<ExportItem>([...noPage, ...lost.notPlaced, ...lost.linesSkipped, ...lost.missingGlyphs, ...lost.cutOff]);
  const leftOutDetail: LeftOutCounts = {
    notPlaced: lost.notPlaced.size + noPage.size,
    linesSkipped: lost.linesSkipped.size,
    missingGlyphs: lost.missingGlyphs.size,
    cutOff: lost.cutOff.size,
  };
  return { bytes, leftOut: all.size, leftOutDetail, fontName: main.name };
}
