// Collects the translated items of the active PDF file and writes the translated PDF from a
// copy of the bytes kept at upload.
import type { PDFDocumentProxy } from "pdfjs-dist";
import type { LangCode } from "../../shell/i18n";
import type { DocumentCore } from "../model/documentOps";
import { exportTexts } from "./exportTexts";
import { pdfBaseName, translatedPdfFileName } from "./fileName";
import type { ExportItem, ExportOptions, LeftOutCounts } from "./types";
import { exportTranslatedPdf } from "./writer";
import { errorText } from "../../shell/errorText";

/** What the build reads of the root state. */
export interface TranslatedPdfSource extends DocumentCore {
  /** The translation's target language. */
  lang: LangCode;
  /** The interface language of the refusal texts. */
  uiLang: string;
}

/** Font addresses to try instead of the settings' list, and download limits (tests). */
export type BuildOptions = Pick<ExportOptions, "fontUrls" | "fontLimits">;

export type BuildResult =
  | {
      ok: true;
      bytes: Uint8Array;
      /** The file's name without a final ".pdf". */
      baseName: string;
      /** The download's name: "{base}_{lang}_translated.pdf". */
      fileName: string;
      itemCount: number;
      /** The file's page count. */
      pageCount: number;
      /** Items whose text is not (fully) in the PDF; exportTexts.leftOut tells the user. */
      leftOut: number;
      leftOutDetail: LeftOutCounts;
    }
  | { ok: false; message: string };


/** The active file's translated PDF, or the reason there is none. */
export async function buildTranslatedPdfBytes(source: TranslatedPdfSource, options: BuildOptions = {}): Promise<BuildResult> {
  const ui = source.uiLang;
  const current = source.pages.find((page) => page.id === source.currentPageId);
  const file = current ? source.uploadedFiles.find((f) => f.id === current.fileId) : undefined;
  if (!file) return { ok: false, message: exportTexts.noActiveFile(ui) };
  if (file.type !== "pdf") return { ok: false, message: exportTexts.notPdf(ui) };
  if (!file.rawData || file.rawData.length === 0) return { ok: false, message: exportTexts.bytesNotKept(ui) };

  let rendererDoc: PDFDocumentProxy | null = null;
  const items: ExportItem[] = [];
  for (const page of source.pages) {
    if (page.fileId !== file.id) continue;
    const pageNum = page.source.kind === "pdf-page" ? page.source.pageNum : page.pageNumInFile;
    if (page.source.kind === "pdf-page") rendererDoc ??= page.source.doc;
    for (const item of source.pageItemsMap[page.id] ?? []) {
      if (typeof item.text !== "string" || item.text.trim() === "") continue;
      items.push({
        pageNum,
        x: item.x,
        y: item.y,
        w: item.w,
        h: item.h,
        text: item.text,
        fontSize: item.fontSize,
        original: item.original,
        bold: item.bold,
        underline: item.underline,
      });
    }
  }
  if (items.length === 0) return { ok: false, message: exportTexts.noItems(ui) };

  try {
    const result = await exportTranslatedPdf(file.rawData.slice(), items, {
      targetLang: source.lang,
      rendererDoc,
      maxPagesPerOriginal: 3,
      fontUrls: options.fontUrls,
      fontLimits: options.fontLimits,
    });
    return {
      ok: true,
      bytes: result.bytes,
      baseName: pdfBaseName(file.name),
      fileName: translatedPdfFileName(file.name, source.lang),
      itemCount: items.length,
      pageCount: file.pageCount,
      leftOut: result.leftOut,
      leftOutDetail: result.leftOutDetail,
    };
  } catch (error) {
    return { ok: false, message: exportTexts.failed(errorText(error)) };
  }
}
