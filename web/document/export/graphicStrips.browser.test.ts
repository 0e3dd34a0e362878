// Graphic strips cut from pages rendered by the real pdf.js in a real engine, and carried onto
// continuation pages by the writer.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PDFDocument, rgb } from "pdf-lib";
import { extractGraphicStrips } from "./graphicStrips";
import { exportTranslatedPdf } from "./writer";
import { openPdfDocument } from "../load/pdfDocument";
import { releaseCanvas, renderPdfPageToCanvas } from "../pdf/pdfRender";
import type { ExportItem } from "./types";

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const BLUE = rgb(0.1, 0.2, 0.9);

/** A Letter page with blue bands at the given tops and bottoms (points from the top edge). */
async function pageWithBands(bands: [number, number][]): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const page = doc.addPage([612, 792]);
  for (const [top, bottom] of bands) page.drawRectangle({ x: 0, y: 792 - bottom, width: 612, height: bottom - top, color: BLUE });
  return doc.save();
}

/** The colour at a point (points from the top-left) of a page rendered at scale 1. */
async function colourAt(bytes: Uint8Array, pageNum: number, points: [number, number][]): Promise<string[]> {
  const doc = await openPdfDocument(bytes);
  const { canvas } = await renderPdfPageToCanvas(doc, pageNum, 1);
  const context = canvas.getContext("2d")!;
  const out = points.map(([x, y]) => {
    const [r, g, b] = context.getImageData(x, y, 1, 1).data;
    return b! > 150 && r! < 100 ? "blue" : r! > 240 && g! > 240 && b! > 240 ? "white" : `rgb(${r},${g},${b})`;
  });
  releaseCanvas(canvas);
  await doc.destroy();
  return out;
}

describe("extractGraphicStrips", () => {
  it("cuts the figure between two text boxes, at scale 2, and leaves blank bands out", async () => {
    const doc = await openPdfDocument(await pageWithBands([[200, 260]]));
    const strips = await extractGraphicStrips(doc, 1, [{ y: 100, h: 20 }, { y: 300, h: 20 }], 2);
    expect(strips.map((s) => [s.yTop, s.yBottom, s.pngWidth, s.pngHeight])).toEqual([[120, 300, 1224, 360]]);
    // The PNG decodes in the engine with the figure's rows blue.
    const image = await createImageBitmap(new Blob([strips[0]!.pngBytes as Uint8Array<ArrayBuffer>], { type: "image/png" }));
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext("2d")!;
    context.drawImage(image, 0, 0);
    const blueAt = (y: number) => context.getImageData(600, y, 1, 1).data[2]! > 150 && context.getImageData(600, y, 1, 1).data[0]! < 100;
    expect([blueAt(10), blueAt(170), blueAt(270), blueAt(290)]).toEqual([false, true, true, false]);
    await doc.destroy();
  });

  it("paints the text boxes white before cutting, so text under a box is no figure", async () => {
    const doc = await openPdfDocument(await pageWithBands([[100, 120], [400, 420]]));
    const strips = await extractGraphicStrips(doc, 1, [{ y: 95, h: 30 }, { y: 300, h: 0.2 }, { y: 300.2, h: 99.8 }], 2);
    // 0..95 and 125..300 are blank, 300..300.2 is under a pixel, 400..792 holds a figure.
    expect(strips.map((s) => [s.yTop, s.yBottom])).toEqual([[400, 792]]);
    await doc.destroy();
    // A lone one-point rule in a band of 492 points is under 1 % of the sampled pixels.
    const ruled = await openPdfDocument(await pageWithBands([[700, 701]]));
    expect(await extractGraphicStrips(ruled, 1, [{ y: 0, h: 300 }], 2)).toEqual([]);
    await ruled.destroy();
  });
});

describe("strips on continuation pages", () => {
  // Helvetica at size 10: "aaaa" is 22.24 points, so a 30-point box holds one word a line and
  // twelve words make newH 12 × 12 + 2 = 146. The paragraph at 600 then passes 732 and moves to
  // the continuation page at 50 (base 550); the next one, pushed from 700 to 826, lands at 276;
  // the figure between them (box ends 620, next starts 700) keeps its 80 points above it: 196.
  const items: ExportItem[] = [
    { pageNum: 1, x: 60, y: 600, w: 30, h: 20, text: Array(12).fill("aaaa").join(" "), fontSize: 10, original: "" },
    { pageNum: 1, x: 60, y: 700, w: 200, h: 20, text: "next", fontSize: 10, original: "" },
  ];

  it("draws the band between moved paragraphs on the continuation page, over the full width", async () => {
    const source = await pageWithBands([[640, 680]]);
    const rendererDoc = await openPdfDocument(source);
    const result = await exportTranslatedPdf(source, items, { targetLang: "EN", rendererDoc, fontUrls: [] });
    expect(result.fontName).toBe("Helvetica");
    const out = await PDFDocument.load(result.bytes);
    expect(out.getPageCount()).toBe(2);
    // On the continuation page the band 620..700 sits at 196..276, its blue part at 216..256.
    expect(await colourAt(result.bytes, 2, [[5, 236], [606, 236], [300, 210], [300, 262], [300, 150]])).toEqual([
      "blue", "blue", "white", "white", "white",
    ]);
    // The source page keeps its own graphics.
    expect(await colourAt(result.bytes, 1, [[300, 660]])).toEqual(["blue"]);
    await rendererDoc.destroy();
  });

  it("leaves a band that would start above the continuation page on its source page", async () => {
    // The band from 120 to 700 ends where the moved paragraph starts: placed 580 above its new
    // top of 50, only its last 50 points (a cut piece of the figure) would show.
    const source = await pageWithBands([[640, 680]]);
    const rendererDoc = await openPdfDocument(source);
    const moved: ExportItem[] = [
      { pageNum: 1, x: 60, y: 100, w: 200, h: 20, text: "stays", fontSize: 10, original: "" },
      { pageNum: 1, x: 60, y: 700, w: 30, h: 20, text: Array(4).fill("aaaa").join(" "), fontSize: 10, original: "" },
    ];
    const result = await exportTranslatedPdf(source, moved, { targetLang: "EN", rendererDoc, fontUrls: [] });
    expect((await PDFDocument.load(result.bytes)).getPageCount()).toBe(2);
    expect(await colourAt(result.bytes, 2, [[300, 15], [5, 40]])).toEqual(["white", "white"]);
    expect(await colourAt(result.bytes, 1, [[300, 660]])).toEqual(["blue"]);
    await rendererDoc.destroy();
  });

  it("goes on without strips when the page cannot be rendered", async () => {
    const source = await pageWithBands([[640, 680]]);
    const rendererDoc = await openPdfDocument(source);
    await rendererDoc.destroy();
    const result = await exportTranslatedPdf(source, items, { targetLang: "EN", rendererDoc, fontUrls: [] });
    expect(result.leftOut).toBe(0);
    expect(await colourAt(result.bytes, 2, [[5, 236]])).toEqual(["white"]);
    expect(console.error).toHaveBeenCalledWith("[pdfExport] 페이지 1 그래픽 띠 추출 실패:", expect.anything());
  });
});
