// The writer's frame of a page against pdf.js's viewport of the same page: the viewer measures
// the items in that viewport, so the writer must read the same box, turn and unit.
import { afterAll, describe, expect, it, vi } from "vitest";
import { PDFDocument, PDFName, PDFNumber, degrees, type PDFPage } from "pdf-lib";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { openPdfDocument } from "../load/pdfDocument";
import { applyAffine } from "../pdf/pageView";
import { readerFrameOf } from "./pageFrame";

vi.setConfig({ testTimeout: 30_000 });

const opened: PDFDocumentProxy[] = [];
afterAll(async () => {
  for (const doc of opened.splice(0)) await doc.destroy();
});

type Setup = (page: PDFPage) => void;

const media = (...box: number[]): Setup => (page) => page.node.set(PDFName.MediaBox, page.doc.context.obj(box));
const crop = (...box: number[]): Setup => (page) => page.node.set(PDFName.of("CropBox"), page.doc.context.obj(box));
const turn = (angle: number): Setup => (page) => page.node.set(PDFName.of("Rotate"), PDFNumber.of(angle));
/** Moves an entry of the page up to its parent, so that the page inherits it. */
const inherited = (name: string, value: unknown): Setup => (page) => {
  page.node.delete(PDFName.of(name));
  page.node.Parent()!.set(PDFName.of(name), page.doc.context.obj(value as number[]));
};
const userUnit = (unit: number): Setup => (page) => page.node.set(PDFName.of("UserUnit"), PDFNumber.of(unit));

describe("readerFrameOf", () => {
  it.each<[string, Setup[]]>([
    ["a plain Letter page", []],
    ...[90, 180, 270, -90, 450, 45].map((a): [string, Setup[]] => [`/Rotate ${a}`, [turn(a)]]),
    ["a crop box off the origin", [crop(40, 60, 580, 760)]],
    ["a crop box off the origin, turned by 90", [crop(40, 60, 580, 760), turn(90)]],
    ["a crop box off the origin, turned by 270", [crop(40, 60, 580, 760), turn(270)]],
    ["a crop box with its corners swapped", [crop(580, 760, 40, 60), turn(180)]],
    ["a crop box reaching past the media box", [crop(-20, 100, 700, 900), turn(90)]],
    ["a crop box outside the media box", [crop(700, 900, 800, 1000)]],
    ["a media box off the origin", [media(100, 200, 712, 992), turn(270)]],
    ["an inherited media box and turn", [inherited("MediaBox", [0, 0, 842, 595]), inherited("Rotate", 90)]],
    ["a user unit of 2", [userUnit(2), crop(10, 20, 300, 400), turn(90)]],
  ])("%s: the same size and map as pdf.js's viewport", async (_name, setup) => {
    const pdf = await PDFDocument.create();
    const page = pdf.addPage([612, 792]);
    page.setRotation(degrees(0));
    for (const s of setup) s(page);
    const frame = readerFrameOf((await PDFDocument.load(await pdf.save())).getPage(0));

    const doc = await openPdfDocument(await pdf.save());
    opened.push(doc);
    const viewport = (await doc.getPage(1)).getViewport({ scale: 1 });
    expect([frame.width, frame.height]).toEqual([viewport.width, viewport.height]);
    // A point of the page lands where pdf.js shows it: (vx, vy) from the top-left corner, which
    // is (vx, H − vy) in the frame's upward coordinates.
    for (const [x, y] of [[0, 0], [100, 200], [612, 792], [333, 17]] as const) {
      const [vx, vy] = viewport.convertToViewportPoint(x, y);
      const [px, py] = applyAffine(frame.toPage, vx!, frame.height - vy!);
      expect(px).toBeCloseTo(x, 6);
      expect(py).toBeCloseTo(y, 6);
    }
  });
});
