// The picture of the current page and its size in page units: an image page as it is, a PDF page
// rendered at scale 2. Only the newest render shows; the picture before it stays until it is ready.
import { useEffect, useRef, useState } from "react";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { renderPdfPageToDataUrl, type RenderedPdfPage } from "../pdfRender";
import { clampPage, type Size } from "./geometry";

export const PDF_RENDER_SCALE = 2;

export type RenderPage = (doc: PDFDocumentProxy, pageNum: number, scale: number) => Promise<RenderedPdfPage>;

export interface PictureSource {
  imageData: string | null;
  imageSize: Size;
  /** The PDF document to show, or null for an image page (or none). */
  pdfDoc: PDFDocumentProxy | null;
  /** 1-based page number in `pdfDoc`; clamped to its page count. */
  pageNum: number;
}

export interface PagePicture {
  /** Data URL of the picture, or null. */
  picture: string | null;
  pageSize: Size | null;
  rendering: boolean;
}

interface Rendered {
  picture: string;
  pageSize: Size;
}

export function usePagePicture(source: PictureSource, render: RenderPage = renderPdfPageToDataUrl): PagePicture {
  const { imageData, imageSize, pdfDoc, pageNum } = source;
  const [rendered, setRendered] = useState<Rendered | null>(null);
  const [rendering, setRendering] = useState(false);
  const latest = useRef(0);
  const renderRef = useRef(render);
  renderRef.current = render;

  useEffect(() => {
    const ticket = ++latest.current;
    if (pdfDoc === null) {
      setRendered(null);
      setRendering(false);
      return;
    }
    setRendering(true);
    const n = clampPage(pageNum, pdfDoc.numPages);
    renderRef
      .current(pdfDoc, n, PDF_RENDER_SCALE)
      .then((page) => {
        if (ticket !== latest.current) return;
        setRendered({ picture: page.dataUrl, pageSize: { w: page.width, h: page.height } });
      })
      .catch((error: unknown) => {
        if (ticket === latest.current) console.error("[PDF render]", error);
      })
      .finally(() => {
        if (ticket === latest.current) setRendering(false);
      });
  }, [pdfDoc, pageNum]);

  if (pdfDoc === null) {
    const hasImage = imageData !== null && imageSize.w > 0 && imageSize.h > 0;
    return { picture: imageData, pageSize: hasImage ? imageSize : null, rendering: false };
  }
  return { picture: rendered?.picture ?? null, pageSize: rendered?.pageSize ?? null, rendering };
}
