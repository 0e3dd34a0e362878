import type { PDFDocumentProxy, RenderTask } from "pdfjs-dist";
import { renewPictureSerial } from "./pictureSerial";
import { pdfCanvas } from "../load/pdfDocument";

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
  const canvas = pdfCanvas();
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

/** The scale at which the viewer shows a PDF page and a run sends it: 2 pixels per point. */
export const PAGE_PICTURE_SCALE = 2;

/** A page rendered at `PAGE_PICTURE_SCALE`, shared by the viewer (its canvas) and the runs (its PNG). */
export interface PagePictureRender {
  /** The rendered pixels; drawn from, never drawn on. */
  canvas: HTMLCanvasElement;
  /** The page's size in points. */
  width: number;
  height: number;
  /** The picture as a PNG data URL, encoded the first time it is asked for. */
  png(): string;
}

interface SharedRender {
  promise: Promise<PagePictureRender>;
  settled: boolean;
  /** Callers still waiting that can give up; the render stops when the last of them does. */
  waiting: number;
  /** Callers still waiting that never give up. */
  pinned: number;
  /** The rendered canvas, once there. */
  canvas: HTMLCanvasElement | null;
  /** Its canvas was given back, to be drawn over or released. */
  gone: boolean;
  cancel(): void;
}

/**
 * Renders of the picture scale, one per page at a time: the viewer showing a page and a run sending
 * it wait for the same render. The few newest finished ones are kept, so a run of the page on
 * display, or the next page of a batch rendered ahead, costs no second render.
 */
const shared = new WeakMap<PDFDocumentProxy, Map<number, SharedRender>>();
const kept: { doc: PDFDocumentProxy; pageNum: number; render: SharedRender }[] = [];
const KEPT_RENDERS = 3;

/**
 * A picture that leaves the kept ones is drawn over by the next render of a page of its size, or
 * else gives its pixels back at once; while a viewer still shows it, that waits until the viewer
 * lets go. Left to the collector, every page turned to would hold a page-sized buffer for a while,
 * and each new picture would take fresh memory from the system, which costs the engine more than
 * drawing the whole page on memory it already has.
 */
const shownCounts = new Map<HTMLCanvasElement, number>();
const letGoWhenHidden = new Map<HTMLCanvasElement, SharedRender>();
let spare: HTMLCanvasElement | null = null;

function giveBack(render: SharedRender, canvas: HTMLCanvasElement) {
  render.gone = true;
  if (spare === null) spare = canvas;
  else releaseCanvas(canvas);
}

/**
 * A fresh page-sized canvas can cost the engine 20-40 ms of page faults (on a virtual machine) the
 * first time it is drawn on in full, which on the first page turns, before any picture has left the
 * kept ones, fell into a single frame. So once a picture is rendered and no spare canvas waits, one
 * of its size is made ready while the page is idle: its memory is touched a band per frame.
 */
const READYING_BANDS = 8;
let readying: { canvas: HTMLCanvasElement; frame: number } | null = null;

function readySpare(width: number, height: number) {
  if (spare !== null || readying !== null || width === 0 || height === 0) return;
  const canvas = pdfCanvas();
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  if (!context) return;
  context.fillStyle = "#fff";
  let band = 0;
  const step = () => {
    if (readying?.canvas !== canvas) return;
    const top = Math.floor((band * height) / READYING_BANDS);
    const bottom = Math.floor(((band + 1) * height) / READYING_BANDS);
    context.fillRect(0, top, width, bottom - top);
    band += 1;
    if (band < READYING_BANDS) {
      readying.frame = requestAnimationFrame(step);
      return;
    }
    readying = null;
    if (spare === null) spare = canvas;
    else releaseCanvas(canvas);
  };
  readying = { canvas, frame: requestAnimationFrame(step) };
}

/** The canvas being made ready, taken as it is (the rest of its memory is touched by the render). */
function takeReadying(): HTMLCanvasElement | null {
  if (readying === null) return null;
  const { canvas, frame } = readying;
  cancelAnimationFrame(frame);
  readying = null;
  return canvas;
}

/** A canvas of the given size for a new render: the spare one, or the one made ready, if it fits. */
function canvasOfSize(width: number, height: number): HTMLCanvasElement {
  const found = spare ?? takeReadying();
  spare = null;
  if (found !== null && found.width === width && found.height === height) {
    renewPictureSerial(found);
    return found;
  }
  if (found !== null) releaseCanvas(found);
  const canvas = pdfCanvas();
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

function letGo(render: SharedRender) {
  const canvas = render.canvas;
  if (canvas === null) return;
  if (shownCounts.has(canvas)) letGoWhenHidden.set(canvas, render);
  else giveBack(render, canvas);
}

/**
 * Marks a page picture as shown until the returned function is called; meanwhile its pixels stay
 * even after the picture leaves the kept ones.
 */
export function showPagePicture(canvas: HTMLCanvasElement): () => void {
  shownCounts.set(canvas, (shownCounts.get(canvas) ?? 0) + 1);
  let done = false;
  return () => {
    if (done) return;
    done = true;
    const count = shownCounts.get(canvas)! - 1;
    if (count > 0) {
      shownCounts.set(canvas, count);
      return;
    }
    shownCounts.delete(canvas);
    const render = letGoWhenHidden.get(canvas);
    if (render !== undefined) {
      letGoWhenHidden.delete(canvas);
      giveBack(render, canvas);
    }
  };
}

function keep(doc: PDFDocumentProxy, pageNum: number, render: SharedRender) {
  if (doc.loadingTask.destroyed) return forget(doc, pageNum, render);
  const at = kept.findIndex((k) => k.render === render);
  if (at >= 0) kept.splice(at, 1);
  kept.push({ doc, pageNum, render });
  while (kept.length > KEPT_RENDERS) {
    const old = kept.shift()!;
    const renders = shared.get(old.doc);
    if (renders?.get(old.pageNum) === old.render) renders.delete(old.pageNum);
    letGo(old.render);
  }
}

/**
 * A document's kept pictures go when it is destroyed (a file removed, the files cleared, a
 * translated PDF replaced), so they do not hold their pixels until newer renders push them out.
 */
const watched = new WeakSet<PDFDocumentProxy>();
function forgetOnDestroy(doc: PDFDocumentProxy) {
  if (watched.has(doc)) return;
  watched.add(doc);
  const destroy = doc.destroy.bind(doc);
  doc.destroy = () => {
    shared.delete(doc);
    for (let i = kept.length - 1; i >= 0; i--) if (kept[i]!.doc === doc) letGo(kept.splice(i, 1)[0]!.render);
    // The spare canvas goes with any document closed: clearing the files leaves no page-sized
    // buffer behind.
    if (spare !== null) {
      releaseCanvas(spare);
      spare = null;
    }
    const ready = takeReadying();
    if (ready !== null) releaseCanvas(ready);
    return destroy();
  };
}

function forget(doc: PDFDocumentProxy, pageNum: number, render: SharedRender) {
  const renders = shared.get(doc);
  if (renders?.get(pageNum) === render) renders.delete(pageNum);
}

export class RenderAbandoned extends Error {
  constructor() {
    super("render abandoned");
    this.name = "AbortError";
  }
}

function startRender(doc: PDFDocumentProxy, pageNum: number): SharedRender {
  let task: RenderTask | null = null;
  let cancelled = false;
  const render: SharedRender = {
    settled: false,
    waiting: 0,
    pinned: 0,
    canvas: null,
    gone: false,
    cancel: () => {
      cancelled = true;
      task?.cancel();
    },
    promise: (async () => {
      const page = await doc.getPage(pageNum);
      if (cancelled) throw new RenderAbandoned();
      const viewport = page.getViewport({ scale: PAGE_PICTURE_SCALE });
      const canvas = canvasOfSize(Math.floor(viewport.width), Math.floor(viewport.height));
      const context = canvas.getContext("2d");
      if (!context) throw new Error("canvas 2d context unavailable");
      task = page.render({ canvas, canvasContext: context, viewport });
      try {
        await task.promise;
      } catch (error) {
        // Nobody gets a picture that stopped half way.
        releaseCanvas(canvas);
        throw error;
      }
      let png: string | null = null;
      return {
        canvas,
        width: viewport.width / PAGE_PICTURE_SCALE,
        height: viewport.height / PAGE_PICTURE_SCALE,
        png: () => {
          // A picture given back may show another page by now, or nothing.
          if (png === null && render.gone) throw new Error("the page's picture was already let go");
          return (png ??= canvas.toDataURL("image/png"));
        },
      };
    })(),
  };
  render.promise.then(
    (picture) => {
      render.canvas = picture.canvas;
      render.settled = true;
      keep(doc, pageNum, render);
      if (doc.numPages > 1 && !doc.loadingTask.destroyed) readySpare(picture.canvas.width, picture.canvas.height);
    },
    () => {
      render.settled = true;
      forget(doc, pageNum, render);
    },
  );
  return render;
}

/**
 * Page `pageNum` of `doc` at the picture scale, rendered once for everyone who asks while it runs
 * and kept for a while after. A caller that passes `signal` may give up: it is answered with
 * `RenderAbandoned` at once, and the render itself stops when nobody else waits for it.
 */
export function renderPagePicture(doc: PDFDocumentProxy, pageNum: number, signal?: AbortSignal): Promise<PagePictureRender> {
  if (signal?.aborted) return Promise.reject(new RenderAbandoned());
  let renders = shared.get(doc);
  if (renders === undefined) {
    shared.set(doc, (renders = new Map()));
    forgetOnDestroy(doc);
  }
  let render = renders.get(pageNum);
  if (render === undefined) {
    render = startRender(doc, pageNum);
    renders.set(pageNum, render);
  }
  const entry = render;
  if (entry.settled) {
    keep(doc, pageNum, entry);
    return entry.promise;
  }
  if (signal === undefined) {
    entry.pinned += 1;
    return entry.promise.finally(() => (entry.pinned -= 1));
  }
  entry.waiting += 1;
  return new Promise((resolve, reject) => {
    let answered = false;
    const answer = (then: () => void) => {
      if (answered) return;
      answered = true;
      entry.waiting -= 1;
      signal.removeEventListener("abort", onAbort);
      then();
    };
    const onAbort = () =>
      answer(() => {
        reject(new RenderAbandoned());
        if (!entry.settled && entry.waiting === 0 && entry.pinned === 0) {
          forget(doc, pageNum, entry);
          entry.cancel();
        }
      });
    signal.addEventListener("abort", onAbort);
    entry.promise.then(
      (page) => answer(() => resolve(page)),
      (error: unknown) => answer(() => reject(error)),
    );
  });
}

/** One page as a PNG data URL at `scale` (2 unless given), with its size in points. */
export async function renderPdfPageToDataUrl(pdfDoc: PDFDocumentProxy, pageNum: number, scale = 2): Promise<RenderedPdfPage> {
  if (scale === PAGE_PICTURE_SCALE) {
    const page = await renderPagePicture(pdfDoc, pageNum);
    return { dataUrl: page.png(), width: page.width, height: page.height };
  }
  const { canvas, viewport } = await renderPdfPageToCanvas(pdfDoc, pageNum, scale);
  const dataUrl = canvas.toDataURL("image/png");
  releaseCanvas(canvas);
  return { dataUrl, width: viewport.width / scale, height: viewport.height / scale };
}

/**
 * A small picture of one page, for the thumbnail views: a PNG, which the engine shows in a fraction
 * of the time a JPEG takes (WebKitGTK spends some 5 ms on every JPEG it takes in, whatever its
 * size), and which is smaller than a JPEG for a page of text on paper at this size.
 */
export async function renderPdfPageThumbnail(pdfDoc: PDFDocumentProxy, pageNum: number, scale: number): Promise<string> {
  const { canvas } = await renderPdfPageToCanvas(pdfDoc, pageNum, scale);
  const dataUrl = canvas.toDataURL("image/png");
  releaseCanvas(canvas);
  return dataUrl;
}
