// How the program opens PDFs in the real engine: one worker thread for every document.
import { afterEach, describe, expect, it, vi } from "vitest";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { pdfBytes } from "../testing/fixtures";
import { renderPdfPageToCanvas } from "../pdf/pdfRender";
import { openPdfDocument } from "./pdfDocument";

vi.setConfig({ testTimeout: 60_000 });

const opened: PDFDocumentProxy[] = [];

async function open(bytes: Uint8Array): Promise<PDFDocumentProxy> {
  const doc = await openPdfDocument(bytes);
  opened.push(doc);
  return doc;
}

afterEach(async () => {
  for (const doc of opened.splice(0)) await doc.destroy();
});

/** The thread a document's requests go to. */
function threadOf(doc: PDFDocumentProxy): unknown {
  return (doc as unknown as { _transport: { messageHandler: { comObj: unknown } } })._transport.messageHandler.comObj;
}

function pixels(canvas: HTMLCanvasElement) {
  return canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
}

/** The share of a canvas's pixels that are not near white. */
function ink(canvas: HTMLCanvasElement) {
  const data = pixels(canvas);
  let dark = 0;
  for (let i = 0; i < data.length; i += 4) if (data[i]! < 128) dark++;
  return dark / (data.length / 4);
}

describe("the PDF worker", () => {
  it("reads every document, and a closed document leaves it working for the others and the next", async () => {
    const first = await open(await pdfBytes(2));
    const second = await open(await pdfBytes(3));
    const thread = threadOf(first);
    expect(thread).toBeInstanceOf(Worker);
    expect(threadOf(second)).toBe(thread);

    await first.destroy();
    const { canvas } = await renderPdfPageToCanvas(second, 3, 0.5);
    expect(ink(canvas)).toBeGreaterThan(0.001);

    await second.destroy();
    const third = await open(await pdfBytes(1));
    expect(threadOf(third)).toBe(thread);
    expect(third.numPages).toBe(1);
    expect(ink((await renderPdfPageToCanvas(third, 1, 0.5)).canvas)).toBeGreaterThan(0.001);
  });
});
