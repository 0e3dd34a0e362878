// Renders a PDF's pages one after the other as pictures for the preview dialog.
import type { PDFDocumentProxy } from "pdfjs-dist";
import { openPdfDocument, pdfCanvas } from "../load/pdfDocument";

export const PREVIEW_SCALE = 1.5;
export const PREVIEW_JPEG_QUALITY = 0.88;

export interface PreviewPage {
  /** 1-based page number in the PDF. */
  num: number;
  /** "data:image/jpeg;base64,..." */
  url: string;
}

export interface PreviewCallbacks {
  /** The document is open and has this many pages. */
  onCount(count: number): void;
  /** Page `num` was handled: its picture, or null when it could not be drawn (left out). */
  onPage(num: number, page: PreviewPage | null): void;
}

/** One page as a JPEG data URL, or null when no 2-D drawing surface can be had. */
async function renderPage(doc: PDFDocumentProxy, num: number): Promise<PreviewPage | null> {
  const page = await doc.getPage(num);
  const viewport = page.getViewport({ scale: PREVIEW_SCALE });
  const canvas = pdfCanvas();
  canvas.width = Math.floor(viewport.width);
  canvas.height = Math.floor(viewport.height);
  const context = canvas.getContext("2d");
  if (!context) return null;
  try {
    await page.render({ canvas, canvasContext: context, viewport }).promise;
    return { num, url: canvas.toDataURL("image/jpeg", PREVIEW_JPEG_QUALITY) };
  } finally {
    canvas.width = 0;
    canvas.height = 0;
    page.cleanup();
  }
}

/**
 * Opens a copy of `bytes` and renders every page in order, reporting each as soon as it is ready.
 * `abandoned()` true stops the work at the next step; the document is closed at the end either
 * way. Rejects with the renderer's failure.
 */
export async function renderPreviewPages(bytes: Uint8Array, callbacks: PreviewCallbacks, abandoned: () => boolean): Promise<void> {
  const doc = await openPdfDocument(bytes);
  try {
    if (abandoned()) return;
    callbacks.onCount(doc.numPages);
    for (let num = 1; num <= doc.numPages; num++) {
      const page = await renderPage(doc, num);
      if (abandoned()) return;
      callbacks.onPage(num, page);
    }
  } finally {
    doc.destroy().catch(() => {});
  }
}
