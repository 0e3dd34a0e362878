// When the thumbnail strip stands left of the viewer. Pure: the strip itself and whatever makes
// room for it (the live mode's inset of the viewer) ask the same rule.
import type { PdfProcessMode } from "../pdf/pdfMode";

export interface ThumbnailStripInputs {
  /** Number of all pages. */
  pageCount: number;
  /** The strip is switched on. */
  showSidebar: boolean;
  pdfProcessMode: PdfProcessMode;
  /** The rebuilt translated PDF, when there is one. */
  translatedPdfDoc: unknown;
}

/** In PDF text mode the viewer shows the translated PDF, with its own page navigation, in place of the pages. */
export function translatedPdfOnDisplay(s: Pick<ThumbnailStripInputs, "pdfProcessMode" | "translatedPdfDoc">): boolean {
  return s.pdfProcessMode === "text" && s.translatedPdfDoc !== null && s.translatedPdfDoc !== undefined;
}

/**
 * The strip is shown with more than one page, while switched on, and not while a translated PDF is
 * on display (its thumbnails would be of the pages the viewer is not showing).
 */
export function thumbnailStripShown(s: ThumbnailStripInputs): boolean {
  return s.pageCount > 1 && s.showSidebar && !translatedPdfOnDisplay(s);
}

/** The rule's inputs from the root store's state. */
export function thumbnailStripInputs(state: {
  pages: readonly unknown[];
  showSidebar: boolean;
  pdfProcessMode: PdfProcessMode;
  translatedPdfDoc?: unknown;
}): ThumbnailStripInputs {
  return {
    pageCount: state.pages.length,
    showSidebar: state.showSidebar,
    pdfProcessMode: state.pdfProcessMode,
    translatedPdfDoc: state.translatedPdfDoc ?? null,
  };
}
