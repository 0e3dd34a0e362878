// The pictures of PDF pages at scale 2, shared by the viewer and the runs, in the real engine.
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { decodedSize, ink, pdfBytes } from "../testing/fixtures";
import { openPdfDocument, pdfCanvas } from "../load/pdfDocument";
import { pictureSerial } from "./pictureSerial";
import { RenderAbandoned, renderPagePicture, renderPdfPageToCanvas, renderPdfPageToDataUrl, showPagePicture } from "./pdfRender";

vi.setConfig({ testTimeout: 60_000 });

let doc: PDFDocumentProxy;
/** The page numbers that the engine renders at scale 2, in order, and their tasks. */
let renders: number[];
let tasks: { promise: Promise<void> }[];

// The first PDF starts pdf.js's worker, which takes long on a busy machine.
beforeAll(async () => {
  const warm = await openPdfDocument(await pdfBytes(1));
  await (await warm.getPage(1)).getOperatorList();
  await warm.destroy();
}, 180_000);

async function open(pages: number) {
  doc = await openPdfDocument(await pdfBytes(pages, [612, 792]));
  const proto = Object.getPrototypeOf(await doc.getPage(1)) as { render: (params: { viewport: { scale: number } }) => unknown };
  const render = proto.render;
  renders = [];
  tasks = [];
  vi.spyOn(proto, "render").mockImplementation(function (this: { pageNumber: number }, params) {
    const task = render.call(this, params) as { promise: Promise<void> };
    if (params.viewport.scale === 2) {
      renders.push(this.pageNumber);
      tasks.push(task);
    }
    return task;
  });
}

afterEach(async () => {
  vi.restoreAllMocks();
  await doc?.destroy();
});

describe("a page's picture at scale 2", () => {
  it("is rendered once for the viewer and a run asking together, and the run's PNG is that picture", async () => {
    await open(2);
    const viewer = renderPagePicture(doc, 1, new AbortController().signal);
    const run = renderPdfPageToDataUrl(doc, 1, 2);
    const [shown, sent] = await Promise.all([viewer, run]);
    expect([shown.canvas.width, shown.canvas.height, shown.width, shown.height]).toEqual([1224, 1584, 612, 792]);
    expect(ink(shown.canvas)).toBeGreaterThan(0.001);
    expect(sent.dataUrl).toBe(shown.canvas.toDataURL("image/png"));
    expect(await decodedSize(sent.dataUrl.split(",")[1]!)).toEqual({ width: 1224, height: 1584 });
    // Asked again once done (a run of the page on display), it is not rendered again.
    expect((await renderPdfPageToDataUrl(doc, 1, 2)).dataUrl).toBe(sent.dataUrl);
    expect(renders).toEqual([1]);
  });

  it("stops when everyone who waits for it gives up, and goes on while someone still waits", async () => {
    await open(3);
    const alone = new AbortController();
    const given = renderPagePicture(doc, 1, alone.signal);
    await expect.poll(() => renders, { timeout: 20_000 }).toEqual([1]);
    alone.abort();
    await expect(given).rejects.toBeInstanceOf(RenderAbandoned);
    await expect(tasks[0]!.promise).rejects.toThrow();
    // Asked again, page 1 is rendered afresh: the abandoned render stopped and was not kept.
    expect(ink((await renderPagePicture(doc, 1)).canvas)).toBeGreaterThan(0.001);
    expect(renders).toEqual([1, 1]);

    const viewer = new AbortController();
    const shown = renderPagePicture(doc, 2, viewer.signal);
    const run = renderPagePicture(doc, 2);
    viewer.abort();
    await expect(shown).rejects.toBeInstanceOf(RenderAbandoned);
    expect(ink((await run).canvas)).toBeGreaterThan(0.001);
    expect(renders.filter((n) => n === 2)).toEqual([2]);
  });

  it("keeps only the few newest pictures", async () => {
    await open(6);
    for (const n of [1, 2, 3, 4, 5, 6]) await renderPagePicture(doc, n);
    await renderPagePicture(doc, 6);
    await renderPagePicture(doc, 1);
    expect(renders).toEqual([1, 2, 3, 4, 5, 6, 1]);
  });

  /** Page `n` drawn on a canvas of its own, as the picture of it must look. */
  async function reference(n: number) {
    const { canvas } = await renderPdfPageToCanvas(doc, n, 2);
    return canvas.toDataURL("image/png");
  }

  it("draws a new page over a picture pushed out of the kept ones, and refuses the old one's PNG", async () => {
    await open(5);
    const first = await renderPagePicture(doc, 1);
    for (const n of [2, 3, 4]) await renderPagePicture(doc, n);
    // Page 1 has left the kept ones: the next render of its size draws on its canvas, in full.
    expect(() => first.png()).toThrow();
    const shownAs = pictureSerial(first.canvas);
    const fifth = await renderPagePicture(doc, 5);
    expect(fifth.canvas).toBe(first.canvas);
    // The viewer tells it apart from the picture it was.
    expect(pictureSerial(fifth.canvas)).not.toBe(shownAs);
    expect(fifth.png()).toBe(await reference(5));
    // A PNG encoded while the picture was kept stays that page's.
    const second = await renderPagePicture(doc, 2);
    expect(second.png()).toBe(await reference(2));
  });

  it("readies a canvas for the next page while idle, and lets it go with the document", async () => {
    await open(3);
    const created: HTMLCanvasElement[] = [];
    // Page canvases belong to the document that holds pdf.js's fonts.
    const drawing = pdfCanvas().ownerDocument;
    const createElement = drawing.createElement.bind(drawing);
    vi.spyOn(drawing, "createElement").mockImplementation((tag: string, options?: ElementCreationOptions) => {
      const element = createElement(tag, options);
      if (element.tagName === "CANVAS") created.push(element as HTMLCanvasElement);
      return element;
    });
    const first = await renderPagePicture(doc, 1);
    // Made ready a band per frame: wait for the frames to pass, then one more.
    await vi.waitFor(() => expect(created).toHaveLength(2));
    for (let i = 0; i < 12; i++) await new Promise((r) => requestAnimationFrame(r));
    const second = await renderPagePicture(doc, 2);
    expect(created).toHaveLength(3);
    expect(second.canvas).toBe(created[1]);
    expect(second.canvas).not.toBe(first.canvas);
    expect(second.png()).toBe(await reference(2));
    // The next one is under way; the document's end takes it along.
    const third = created[2]!;
    expect([third.width, third.height]).toEqual([1224, 1584]);
    await doc.destroy();
    expect([third.width, third.height]).toEqual([0, 0]);
  });

  it("leaves the picture on show alone until the viewer lets go of it", async () => {
    await open(6);
    const shown = await renderPagePicture(doc, 1);
    const hide = showPagePicture(shown.canvas);
    for (const n of [2, 3, 4, 5]) await renderPagePicture(doc, n);
    expect(shown.png()).toBe(await reference(1));
    expect((await renderPagePicture(doc, 6)).canvas).not.toBe(shown.canvas);
    expect(shown.canvas.toDataURL("image/png")).toBe(await reference(1));
    hide();
    // Let go of, with a spare canvas already waiting, it gives its pixels back; the PNG encoded
    // before stays, and the page asked for again is drawn afresh.
    expect([shown.canvas.width, shown.canvas.height]).toEqual([0, 0]);
    expect(shown.png()).toBe(await reference(1));
    expect((await renderPagePicture(doc, 1)).png()).toBe(await reference(1));
  });
});
