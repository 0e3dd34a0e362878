// The picture of the current page and its size in page units: an image page as it is, a PDF page
// rendered at scale 2. Only the newest render shows; the picture before it stays until it is ready.
// Zooming never renders again: the picture is only scaled.
import { useEffect, useRef, useState } from "react";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { renderPdfPageToDataUrl, type RenderedPdfPage } from "../pdf/pdfRender";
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

interface RenderRequest {
  doc: PDFDocumentProxy;
  pageNum: number;
  ticket: number;
}

/**
 * One render runs at a time. A page asked for meanwhile waits for it, and a newer request replaces
 * a waiting one: pages passed while turning quickly are never drawn, so the page's thread is not
 * busy drawing pictures nobody will see. The result of a render that was overtaken is dropped.
 */
export function usePagePicture(source: PictureSource, render: RenderPage = renderPdfPageToDataUrl): PagePicture {
  const { imageData, imageSize, pdfDoc, pageNum } = source;
  const [rendered, setRendered] = useState<Rendered | null>(null);
  const [rendering, setRendering] = useState(false);
  const latest = useRef(0);
  const running = useRef(false);
  const waiting = useRef<RenderRequest | null>(null);
  const renderRef = useRef(render);
  renderRef.current = render;

  useEffect(() => {
    const start = (request: RenderRequest) => {
      running.current = true;
      renderRef
        .current(request.doc, request.pageNum, PDF_RENDER_SCALE)
        .then((page) => {
          if (request.ticket !== latest.current) return;
          setRendered({ picture: page.dataUrl, pageSize: { w: page.width, h: page.height } });
        })
        .catch((error: unknown) => {
          if (request.ticket === latest.current) console.error("[PDF render]", error);
        })
        .finally(() => {
          running.current = false;
          if (request.ticket === latest.current) setRendering(false);
          const next = waiting.current;
          waiting.current = null;
          if (next !== null && next.ticket === latest.current) start(next);
        });
    };

    const ticket = ++latest.current;
    waiting.current = null;
    if (pdfDoc === null) {
      setRendered(null);
      setRendering(false);
      return;
    }
    setRendering(true);
    const request = { doc: pdfDoc, pageNum: clampPage(pageNum, pdfDoc.numPages), ticket };
    if (running.current) waiting.current = request;
    else start(request);
  }, [pdfDoc, pageNum]);

  // Nothing started later applies once the viewer is gone.
  useEffect(
    () => () => {
      latest.current += 1;
      waiting.current = null;
    },
    [],
  );

  if (pdfDoc === null) {
    const hasImage = imageData !== null && imageSize.w > 0 && imageSize.h > 0;
    return { picture: imageData, pageSize: hasImage ? imageSize : null, rendering: false };
  }
  return { picture: rendered?.picture ?? null, pageSize: rendered?.pageSize ?? null, rendering };
}
