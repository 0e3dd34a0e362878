// The text road of a translate run on a PDF page: read the page's text layer, merge it into lines
// with their styles, send the lines for translation and write the answer as the page's items.
import type { PDFDocumentProxy } from "pdfjs-dist";
import { invoke } from "../../shell/bridge";
import type { LangCode } from "../../shell/i18n";
import type { PageItem } from "../model/records";
import { extractHorizontalLines } from "./horizontalLines";
import { readPageTextLayer, type PageTextLayer } from "./pageTextLayer";
import { itemsFromLinePatches, linesToSend } from "./pdfTextItems";
import { roadTexts } from "./roadTexts";
import { fragmentsOf, mergeLines, sortFragments, type PdfTextLine, type TextFragment } from "./textLines";
import type { HorizontalSegment } from "./horizontalLines";

export interface PdfTextRoadInput {
  pdfDoc: PDFDocumentProxy;
  /** 1-based page number in `pdfDoc`. */
  pageNum: number;
  /** Target language. */
  lang: LangCode;
  /** Interface language of the log texts. */
  uiLang: string;
  makeBoxes: boolean;
  pushMsg(entry: { role: "system"; content: string }): unknown;
  /** The undoable setter of the current page's items. */
  onItemsChange(items: PageItem[]): void;
  onTranslateDone(): void;
  onTranslateError(): void;
  /** False once the run was cancelled or overtaken. */
  isCurrent(): boolean;
  /** Epoch milliseconds when the run started. */
  startedAt: number;
  now?: () => number;
  /** Reads the page; pdf.js unless a test gives its own. */
  readPage?: (pdfDoc: PDFDocumentProxy, pageNum: number) => Promise<PageTextLayer>;
}

/** What the page's text layer gives, before anything is sent. */
export interface PageLines {
  fragments: TextFragment[];
  lines: PdfTextLine[];
  segments: HorizontalSegment[];
}

/** Fragments, sorted and merged into lines, and the page's horizontal strokes. */
export function buildPageLines(layer: PageTextLayer): PageLines {
  const segments = extractHorizontalLines(layer.opList, layer.view);
  const fragments = fragmentsOf(layer.items, layer.view);
  const lines = mergeLines(sortFragments(fragments));
  return { fragments, lines, segments };
}

/**
 * Runs the road to its end. Failures of the page or of the command are not caught here: the
 * translate run reports them.
 */
export async function runPdfTextRoad(input: PdfTextRoadInput): Promise<void> {
  const now = input.now ?? Date.now;
  const system = (content: string) => input.pushMsg({ role: "system", content });

  system(roadTexts.start(input.uiLang));
  const layer = await (input.readPage ?? readPageTextLayer)(input.pdfDoc, input.pageNum);
  const { fragments, lines, segments } = buildPageLines(layer);
  const { sent, styles } = linesToSend(lines, segments);

  if (sent.length === 0) {
    if (!input.isCurrent()) return;
    system(roadTexts.noText(input.uiLang));
    input.onTranslateError();
    return;
  }

  system(
    roadTexts.linesFound(
      input.uiLang,
      {
        fragments: fragments.length,
        lines: sent.length,
        bold: styles.filter((s) => s.bold).length,
        underline: styles.filter((s) => s.underline).length,
      },
      input.lang,
    ),
  );
  const answer = await invoke("pdf_text_translate", { items: sent, targetLang: input.lang });
  if (!input.isCurrent()) return;

  if (typeof answer?.warning === "string" && answer.warning !== "") system(roadTexts.warning(answer.warning));
  const made = itemsFromLinePatches(answer?.patches ?? [], styles, {
    madeAt: now(),
    visible: input.makeBoxes,
    pageNum: input.pageNum,
  });
  input.onItemsChange(made);
  system(roadTexts.done(now() - input.startedAt, made.length));
  input.onTranslateDone();
}
