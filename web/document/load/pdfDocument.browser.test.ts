// How the program opens PDFs in the real engine: one worker thread for every document, and the
// documents' fonts kept apart from the page's own document.
import { afterEach, describe, expect, it, vi } from "vitest";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { getDocument } from "pdfjs-dist/legacy/build/pdf.mjs";
import { PDFDocument } from "pdf-lib";
import fontkit from "@pdf-lib/fontkit";
import liberationSansUrl from "pdfjs-dist/standard_fonts/LiberationSans-Regular.ttf?url";
import { ink, pdfBytes } from "../testing/fixtures";
import { renderPdfPageToCanvas } from "../pdf/pdfRender";
import { AssetBinaryDataFactory } from "./pdfAssets";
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

describe("a PDF's fonts", () => {
  /** A page of text in a font the PDF carries (Liberation Sans), not one the system has. */
  async function embeddedFontPdf(): Promise<Uint8Array> {
    const pdf = await PDFDocument.create();
    pdf.registerFontkit(fontkit);
    const font = await pdf.embedFont(new Uint8Array(await (await fetch(liberationSansUrl)).arrayBuffer()));
    const page = pdf.addPage([400, 200]);
    page.drawText("Hamburg WWW ijk", { x: 20, y: 120, size: 40, font });
    return pdf.save();
  }

  it("stay out of the page's document, and its pages are drawn in them as pdf.js draws them there", async () => {
    const bytes = await embeddedFontPdf();
    const before = document.fonts.size;
    const doc = await open(bytes);
    const { canvas } = await renderPdfPageToCanvas(doc, 1, 1);
    expect(document.fonts.size).toBe(before);

    // pdf.js as it comes: its fonts in the page's document, drawn on a canvas of the page.
    const plain = await getDocument({ data: bytes.slice(), BinaryDataFactory: AssetBinaryDataFactory, useWorkerFetch: false, isEvalSupported: false }).promise;
    try {
      const page = await plain.getPage(1);
      const viewport = page.getViewport({ scale: 1 });
      const reference = document.createElement("canvas");
      reference.width = canvas.width;
      reference.height = canvas.height;
      await page.render({ canvas: reference, canvasContext: reference.getContext("2d")!, viewport }).promise;
      expect(document.fonts.size).toBeGreaterThan(before);
      const [mine, theirs] = [pixels(canvas), pixels(reference)];
      let differing = 0;
      for (let i = 0; i < mine.length; i += 4) if (Math.abs(mine[i]! - theirs[i]!) > 64) differing++;
      expect(ink(canvas)).toBeGreaterThan(0.02);
      expect(differing / (mine.length / 4)).toBeLessThan(0.001);
    } finally {
      await plain.destroy();
    }
  });
});
