// The translated-PDF writer.
//
//   buildTranslatedPdfBytes(source: TranslatedPdfSource, options?: BuildOptions): Promise<BuildResult>
//       source: the root state (uploadedFiles, pages, currentPageId, pageItemsMap, lang = target
//       language, uiLang = language of the refusal texts); pass the store's state as it is.
//       Refusals, in this order: no active file, not a PDF, bytes not kept, no translated item
//       -> { ok: false, message } (exportTexts). A write that fails -> { ok: false, message: "❌ " + error }.
//       Success -> { ok: true, bytes, baseName, fileName, itemCount, pageCount, leftOut, leftOutDetail }.
//       leftOut > 0: show exportTexts.leftOut(uiLang, leftOut) next to the success message.
//   exportTranslatedPdf(pdfBytes, items: ExportItem[], options: ExportOptions): Promise<ExportResult>
//       options: { targetLang, rendererDoc?, maxPagesPerOriginal? (3), fontUrls? (settings), fontLimits? }
//       -> { bytes, leftOut, leftOutDetail: { notPlaced, linesSkipped, missingGlyphs, cutOff }, fontName };
//       rejects with an error text (unreadable or encrypted PDF, failed save). The bytes given
//       are never changed.
//   translatedPdfFileName(name, lang): "report.PDF", "EN" -> "report_EN_translated.pdf"
//   pdfBaseName(name): the name without a final ".pdf" (any case)
//   exportTexts: the refusal texts and leftOut(ui, count), in Korean, English and Japanese
//   FONT_URLS (per target language, from the settings), fetchFontBytes, fetchFirstAvailableFont,
//   wrapText, wrapByChar, safeWidthOf, extractGraphicStrips, isMostlyWhite: the writer's parts.
export { buildTranslatedPdfBytes, type BuildOptions, type BuildResult, type TranslatedPdfSource } from "./buildTranslatedPdf";
export { exportTranslatedPdf } from "./writer";
export { pdfBaseName, translatedPdfFileName } from "./fileName";
export { exportTexts } from "./exportTexts";
export { FONT_URLS, fetchFirstAvailableFont, fetchFontBytes, type FontFetchLimits } from "./fonts";
export { safeWidthOf, wrapByChar, wrapText } from "./wrap";
export { extractGraphicStrips, isMostlyWhite } from "./graphicStrips";
export type { ExportItem, ExportOptions, ExportResult, GraphicStrip, LeftOutCounts } from "./types";
export { clearFontCache } from "./fonts";
