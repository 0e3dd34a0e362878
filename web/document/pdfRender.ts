import type { PDFDocumentProxy } from "pdfjs-dist";

export interface RenderedPdfPage {
  /** "data:image/png;base64,..." */
  dataUrl: string;
  /** The page's size in points (its own rotation applied). */
  width: number;
  height: number;
}

async function renderToCanvas(pdfDoc: PDFDocumentProxy, pageNum: number, scale: number) {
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
function release(canvas: HTMLCanvasElement) {
  canvas.width = 0;
  canvas.height = 0;
}

/** One page as a PNG data URL at `scale` (2 unless given), with its size in points. */
export async function renderPdfPageToDataUrl(pdfDoc: PDFDocumentProxy, pageNum: number, scale = 2): Promise<RenderedPdfPage> {
  const { canvas, viewport } = await renderToCanvas(pdfDoc, pageNum, scale);
  const dataUrl = canvas.toDataURL("image/png");
  release(canvas);
  return { dataUrl, width: viewport.width / scale, height: viewport.height / scale };
}

/** A small JPEG picture of one page, for the thumbnail views. */
export async function renderPdfPageToJpeg(pdfDoc: PDFDocumentProxy, pageNum: number, scale: number, quality: number): Promise<string> {
  const { canvas } = await renderToCanvas(pdfDoc, pageNum, scale);
  const dataUrl = canvas.toDataURL("image/jpeg", quality);
  release(canvas);
  return dataUrl;
}
