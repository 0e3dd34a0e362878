// The translated-PDF writer.
//
//   buildTranslatedPdfBytes(source: TranslatedPdfSource, options?): Promise<BuildResult>
//       source: the root state's document (uploadedFiles, pages, currentPageId, pageItemsMap)
//       with `lang` (target) and `uiLang` (refusal texts). Refusals in order: no active file,
//       not a PDF, bytes not kept, no translated item -> { ok: false, message }. Success ->
//       { ok: true, bytes, baseName, fileName, itemCount, pageCount, leftOut, leftOutDetail };
//       a failed write -> { ok: false, message: "❌ " + error }.
//   exportTranslatedPdf(pdfBytes, items: ExportItem[], options: ExportOptions): Promise<ExportResult>
//       -> { bytes, leftOut, leftOutDetail, fontName }; rejects with an error text.
//   translatedPdfFileName(name, lang): "report.PDF", "EN" -> "report_EN_translated.pdf"
//   pdfBaseName(name): the name without a final ".pdf" (any case)
//   exportTexts: refusal texts and exportTexts.leftOut(ui, count), three languages
//   fetchFontBytes, fetchFirstAvailableFont, FONT_URLS, wrapText, wrapByChar, safeWidthOf,
//   extractGraphicStrips, isMostlyWhite: the writer's parts.
export { buildTranslatedPdfBytes, type BuildOptions, type BuildResult, type TranslatedPdfSource } from "./buildTranslatedPdf";
export { exportTranslatedPdf } from "./writer";
export { pdfBaseName, translatedPdfFileName } from "./fileName";
export { exportTexts } from "./exportTexts";
export { FONT_URLS, fetchFirstAvailableFont, fetchFontBytes, type FontFetchLimits } from "./fonts";
export { safeWidthOf, wrapByChar, wrapText } from "./wrap";
export { extractGraphicStrips, isMostlyWhite } from "./graphicStrips";
export type { ExportItem, ExportOptions, ExportResult, GraphicStrip, LeftOutCounts } from "./types";
