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
  return getDocument({ data, ...assetParams, ...extra, worker: sharedWorker(), isEvalSupported: false }).promise;
}
