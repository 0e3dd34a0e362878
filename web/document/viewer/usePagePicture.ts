// The picture of the current page and its size in page units: an image page as it is, a PDF page
// rendered at scale 2. Only the newest render shows; the picture before it stays until it is ready.
// Zooming never renders again: the picture is only scaled.
import { useEffect, useRef, useState } from "react";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { PAGE_PICTURE_SCALE, renderPagePicture, showPagePicture } from "../pdf/pdfRender";
import { clampPage, type Size } from "./geometry";

export const PDF_RENDER_SCALE = PAGE_PICTURE_SCALE;

/** A rendered PDF page: its pixels at scale 2 and its size in points. */
export interface RenderedPicture {
  canvas: HTMLCanvasElement;
  width: number;
  height: number;
}

/**
 * Renders a PDF page at scale 2. `signal` aborts when the viewer no longer wants the page; the
 * renderer may then stop early and reject.
 */
export type RenderPage = (doc: PDFDocumentProxy, pageNum: number, signal: AbortSignal) => Promise<RenderedPicture>;

/** What the viewer draws: the data URL of an image page, or the rendered canvas of a PDF page. */
export type PictureSource = string | HTMLCanvasElement;

export interface PictureRequest {
  imageData: string | null;
  imageSize: Size;
  /** The PDF document to show, or null for an image page (or none). */
  pdfDoc: PDFDocumentProxy | null;
  /** 1-based page number in `pdfDoc`; clamped to its page count. */
  pageNum: number;
}

export interface PagePicture {
  picture: PictureSource | null;
  pageSize: Size | null;
  rendering: boolean;
}

interface Rendered {
  picture: HTMLCanvasElement;
  pageSize: Size;
}

interface RenderRequest {
  doc: PDFDocumentProxy;
  pageNum: number;
  ticket: number;
}

/**
 * A page asked for while another renders or waits waits for the asking to pause: one and a half
 * times the gap between the last two pages asked for, but no more than a third of the last render's
 * time (a cheap render may as well start and be dropped) and never more than this.
 */
const MOST_QUIET_MS = 100;

/**
 * One render runs at a time. A page asked for meanwhile waits for it, and a newer request replaces
 * a waiting one: pages passed while turning quickly are never drawn, so the page's thread is not
 * busy drawing pictures nobody will see. The running render is told it is no longer wanted, so it
 * can stop early and the newest page need not wait for it to finish; a result that comes all the
 * same is dropped. While pages are asked for in quick succession the waiting one starts only once
 * the asking pauses: the PDF worker cannot drop a page's parse half way, so every page started and
 * passed would hold up the one turned to last.
 */
export function usePagePicture(source: PictureRequest, render: RenderPage = renderPagePicture): PagePicture {
  const { imageData, imageSize, pdfDoc, pageNum } = source;
  const [rendered, setRendered] = useState<Rendered | null>(null);
  const [rendering, setRendering] = useState(false);
  const latest = useRef(0);
  const running = useRef<AbortController | null>(null);
  const waiting = useRef<RenderRequest | null>(null);
  const timing = useRef({ askedAt: -Infinity, quietAt: 0, renderMs: 0 });
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const renderRef = useRef(render);
  renderRef.current = render;

  useEffect(() => {
    const start = (request: RenderRequest) => {
      const controller = new AbortController();
      running.current = controller;
      const startedAt = performance.now();
      renderRef
        .current(request.doc, request.pageNum, controller.signal)
        .then((page) => {
          timing.current.renderMs = performance.now() - startedAt;
          if (request.ticket !== latest.current) return;
          setRendered({ picture: page.canvas, pageSize: { w: page.width, h: page.height } });
        })
        .catch((error: unknown) => {
          if (request.ticket === latest.current) console.error("[PDF render]", error);
        })
        .finally(() => {
          running.current = null;
          if (request.ticket === latest.current) setRendering(false);
          startWaiting();
        });
    };
    // The waiting page starts once nothing runs and the asking has paused.
    const startWaiting = () => {
      clearTimeout(timer.current);
      const next = waiting.current;
      if (next === null || running.current !== null) return;
      const rest = timing.current.quietAt - performance.now();
      if (rest > 0) {
        timer.current = setTimeout(startWaiting, rest);
        return;
      }
      waiting.current = null;
      if (next.ticket === latest.current) start(next);
    };

    const ticket = ++latest.current;
    const busy = running.current !== null || waiting.current !== null;
    waiting.current = null;
    clearTimeout(timer.current);
    running.current?.abort();
    if (pdfDoc === null) {
      setRendered(null);
      setRendering(false);
      return;
    }
    setRendering(true);
    const t = timing.current;
    const now = performance.now();
    t.quietAt = now + Math.min(MOST_QUIET_MS, 1.5 * (now - t.askedAt), t.renderMs / 3);
    t.askedAt = now;
    const request = { doc: pdfDoc, pageNum: clampPage(pageNum, pdfDoc.numPages), ticket };
    if (!busy) start(request);
    else {
      waiting.current = request;
      startWaiting();
    }
  }, [pdfDoc, pageNum]);

  // The picture on show keeps its pixels when newer renders push it out of the kept ones.
  const shown = pdfDoc === null ? null : (rendered?.picture ?? null);
  useEffect(() => (shown === null ? undefined : showPagePicture(shown)), [shown]);

  // Nothing started later applies once the viewer is gone.
  useEffect(
    () => () => {
      latest.current += 1;
      waiting.current = null;
      clearTimeout(timer.current);
      running.current?.abort();
    },
    [],
  );

  if (pdfDoc === null) {
    const hasImage = imageData !== null && imageSize.w > 0 && imageSize.h > 0;
    return { picture: imageData, pageSize: hasImage ? imageSize : null, rendering: false };
  }
  return { picture: rendered?.picture ?? null, pageSize: rendered?.pageSize ?? null, rendering };
}
