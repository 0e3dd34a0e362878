import type { PDFDocumentProxy } from "pdfjs-dist";

export interface RenderedPdfPage {
  /** "data:image/png;base64,..." */
  dataUrl: string;
  /** The page's size in points (its own rotation applied). */
  width: number;
  height: number;
}

/** Renders one page onto a new canvas at `scale`; release the canvas when done with it. */
export async function renderPdfPageToCanvas(pdfDoc: PDFDocumentProxy, pageNum: number, scale: number) {
  const page = await pdfDoc.getPage(pageNum);
  const viewport = page.getViewport({ scale });
  const canvas = document.createElement("canvas");
  canvas.width = Math.floor(viewport.width);
  canvas.height = Math.floor(viewport.height);
  const context = canvas.getContext("2d");
  if (!context) throw new Error("canvas 2d context unavailable");
  await page.render({ canvas, canvasContext: context, viewport }).promise;
  return { canvas, viewport };
}

/** Hands the canvas's pixels back at once instead of waiting for the collector. */
export function releaseCanvas(canvas: HTMLCanvasElement) {
  canvas.width = 0;
  canvas.height = 0;
}

/** One page as a PNG data URL at `scale` (2 unless given), with its size in points. */
export async function renderPdfPageToDataUrl(pdfDoc: PDFDocumentProxy, pageNum: number, scale = 2): Promise<RenderedPdfPage> {
  const { canvas, viewport } = await renderPdfPageToCanvas(pdfDoc, pageNum, scale);
  const dataUrl = canvas.toDataURL("image/png");
  releaseCanvas(canvas);
  return { dataUrl, width: viewport.width / scale, height: viewport.height / scale };
}

/** A small JPEG picture of one page, for the thumbnail views. */
export async function renderPdfPageToJpeg(pdfDoc: PDFDocumentProxy, pageNum: number, scale: number, quality: number): Promise<string> {
  const { canvas } = await renderPdfPageToCanvas(pdfDoc, pageNum, scale);
  const dataUrl = canvas.toDataURL("image/jpeg", quality);
  releaseCanvas(canvas);
  return dataUrl;
}
