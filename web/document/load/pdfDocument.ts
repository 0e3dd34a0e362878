import { getDocument, GlobalWorkerOptions, PDFWorker, type PDFDocumentProxy } from "pdfjs-dist/legacy/build/pdf.mjs";
import type { DocumentInitParameters } from "pdfjs-dist/types/src/display/api";
import workerUrl from "pdfjs-dist/legacy/build/pdf.worker.min.mjs?url";
import { AssetBinaryDataFactory } from "./pdfAssets";
import { installStreamIteration } from "./streamIteration";

installStreamIteration();

// The legacy build: it runs unchanged in WebKitGTK, Chromium and Node (where the tests open PDFs).
const inBrowser = typeof window !== "undefined";

// The worker, character maps, standard fonts and decoders all come from the page's own assets:
// pdf.js never reaches the network. Under Node (tests) pdf.js finds them next to itself.
if (inBrowser) GlobalWorkerOptions.workerSrc = workerUrl;

/**
 * pdf.js adds each font of a document to a document's font set, and the canvases it draws text on
 * must belong to that same document. Here that is the document of a frame of its own that never
 * shows: a font added to the page's document made the engine work out the style and the layout of
 * the whole interface again (40 ms and more with a long document in the strip), for fonts that only
 * these canvases use.
 */
let drawingFrame: HTMLIFrameElement | null = null;

function drawingDocument(): Document | undefined {
  if (!inBrowser) return undefined;
  if (drawingFrame === null || !drawingFrame.isConnected || drawingFrame.contentDocument === null) {
    drawingFrame = document.createElement("iframe");
    drawingFrame.setAttribute("aria-hidden", "true");
    drawingFrame.tabIndex = -1;
    drawingFrame.style.cssText = "position:fixed;left:0;top:0;width:0;height:0;border:0;visibility:hidden;pointer-events:none";
    // Beside the body, not in it: what replaces the body's content leaves it be.
    document.documentElement.appendChild(drawingFrame);
  }
  return drawingFrame.contentDocument ?? undefined;
}

/** A canvas for pdf.js to draw pages on, of the document that holds its fonts. */
export function pdfCanvas(): HTMLCanvasElement {
  return (drawingDocument() ?? document).createElement("canvas");
}

const assetParams: Partial<DocumentInitParameters> = inBrowser
  ? { BinaryDataFactory: AssetBinaryDataFactory, useWorkerFetch: false, cMapPacked: true }
  : {};

/**
 * One worker thread serves every document the page opens. Starting one costs the engine 100-250 ms
 * (its script compiled afresh, then a round of messages) before it parses a byte, time the first
 * page of every new document waited for; a closed document leaves its worker free for the next.
 */
let worker: PDFWorker | null = null;

function sharedWorker(): PDFWorker | undefined {
  if (!inBrowser) return undefined;
  if (worker === null || worker.destroyed) worker = new PDFWorker();
  return worker;
}

/** Starts the worker ahead of the first document, in a window that shows documents. */
export function startPdfWorker(): void {
  sharedWorker();
}

/**
 * Opens a PDF from a copy of the bytes: the worker takes ownership of what it is given, and the
 * caller keeps its own bytes (the export needs them).
 */
export function openPdfDocument(bytes: Uint8Array, extra: Partial<DocumentInitParameters> = {}): Promise<PDFDocumentProxy> {
  const data = bytes.slice();
  return getDocument({ data, ...assetParams, ownerDocument: drawingDocument(), ...extra, worker: sharedWorker(), isEvalSupported: false }).promise;
}
