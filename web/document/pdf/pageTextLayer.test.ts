// The text road on PDFs made here with pdf-lib and read by the real pdf.js.
import { readFileSync } from "node:fs";
import { afterEach, describe, expect, it, vi } from "vitest";
import fontkit from "@pdf-lib/fontkit";
import { PDFDocument, rgb, StandardFonts, type PDFPage } from "pdf-lib";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { setTransport, nativeTransport } from "../../shell/bridge";
import { FakeTransport } from "../../testing/fakeTransport";
import { openPdfDocument } from "../load/pdfDocument";
import type { PageItem } from "../model/records";
import { readPageTextLayer } from "./pageTextLayer";
import { linesToSend } from "./pdfTextItems";
import { buildPageLines, runPdfTextRoad, type PdfTextRoadInput } from "./pdfTextRoad";
import { inkBounds, renderGray } from "../export/testing/pdfTools";
import { LINE_SIZE, LINE_TEXT, TURNED_PAGES, turnedPagePdf } from "../testing/turnedPages";

// Opening the first PDF and embedding a whole font take a while on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

const BOLD_TTF = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const opened: PDFDocumentProxy[] = [];

afterEach(async () => {
  setTransport(nativeTransport);
  for (const doc of opened.splice(0)) await doc.destroy();
});

async function pdfOf(draw: (pdf: PDFDocument, page: PDFPage) => Promise<void> | void, size: [number, number] = [612, 792]) {
  const pdf = await PDFDocument.create();
  pdf.registerFontkit(fontkit);
  const page = pdf.addPage(size);
  await draw(pdf, page);
  const doc = await openPdfDocument(await pdf.save());
  opened.push(doc);
  return doc;
}

async function linesOf(doc: PDFDocumentProxy) {
  const layer = await readPageTextLayer(doc, 1);
  const built = buildPageLines(layer);
  return { layer, ...built, ...linesToSend(built.lines, built.segments) };
}

describe("the text layer read by pdf.js", () => {
  it("finds bold from the font's own name, also where the style table only says sans-serif", async () => {
    const doc = await pdfOf(async (pdf, page) => {
      const regular = await pdf.embedFont(StandardFonts.Helvetica);
      const bold = await pdf.embedFont(StandardFonts.HelveticaBold);
      const embedded = await pdf.embedFont(readFileSync(BOLD_TTF), { subset: false });
      page.drawText("Plain words here", { x: 72, y: 700, size: 12, font: regular });
      page.drawText("Strong words here", { x: 72, y: 660, size: 12, font: bold });
      page.drawText("Embedded strong", { x: 72, y: 620, size: 12, font: embedded });
    });
    const { layer, sent, styles } = await linesOf(doc);
    expect(layer.items.map((i) => i.fontFamily)).toContain("sans-serif");
    expect(layer.items.map((i) => i.fontName)).toEqual(expect.arrayContaining(["Helvetica-Bold", expect.stringMatching(/DejaVuSans-Bold/)]));
    expect(sent.map((l) => l.text)).toEqual(["Plain words here", "Strong words here", "Embedded strong"]);
    expect(styles.map((s) => s.bold)).toEqual([false, true, true]);
    expect(styles.map((s) => s.fontSize)).toEqual([12, 12, 12]);
  });

  it("underlines a line with a stroke drawn under it, not the line without one", async () => {
    const doc = await pdfOf(async (pdf, page) => {
      const font = await pdf.embedFont(StandardFonts.Helvetica);
      page.drawText("Underlined text", { x: 72, y: 700, size: 12, font });
      const width = font.widthOfTextAtSize("Underlined text", 12);
      page.drawLine({ start: { x: 72, y: 698.5 }, end: { x: 72 + width, y: 698.5 }, thickness: 1, color: rgb(0, 0, 0) });
      page.drawText("Plain text", { x: 72, y: 650, size: 12, font });
      // A tall box beside the text: no segment.
      page.drawRectangle({ x: 300, y: 600, width: 60, height: 9, color: rgb(0.5, 0.5, 0.5) });
    });
    const { segments, sent, styles } = await linesOf(doc);
    expect(segments).toHaveLength(1);
    expect(segments[0]!.x).toBeCloseTo(72, 3);
    expect(segments[0]!.y).toBeCloseTo(792 - 698.5, 3);
    expect(sent.map((l) => l.text)).toEqual(["Underlined text", "Plain text"]);
    expect(styles.map((s) => s.underline)).toEqual([true, false]);
  });

  it("keeps two columns apart and positions lines in page units", async () => {
    const doc = await pdfOf(async (pdf, page) => {
      const font = await pdf.embedFont(StandardFonts.TimesRoman);
      for (const [row, y] of [700, 686, 672].entries()) {
        page.drawText(`Left column row ${row + 1}`, { x: 72, y, size: 12, font });
        page.drawText(`Right column row ${row + 1}`, { x: 330, y, size: 12, font });
      }
    });
    const { sent } = await linesOf(doc);
    expect(sent.map((l) => [l.text, l.x])).toEqual([
      ["Left column row 1", 72], ["Right column row 1", 330],
      ["Left column row 2", 72], ["Right column row 2", 330],
      ["Left column row 3", 72], ["Right column row 3", 330],
    ]);
    // Top of the first line: 792 − 700 − 12 × 0.88 = 81.44; height 13.2.
    expect(sent[0]).toMatchObject({ y: 81, h: 13 });
  });

});

describe("the text layer of turned and cropped pages", () => {
  // The viewer draws the page as the reader sees it (cropped, turned); poppler, a renderer of its
  // own, shows where the line's ink lies on that picture, and the line must sit on it.
  it.each(TURNED_PAGES.map((page) => [page.name, page] as const))("%s: the line's box covers its ink, the stroke underlines it", async (_name, page) => {
    const bytes = await turnedPagePdf(page);
    const doc = await openPdfDocument(bytes);
    opened.push(doc);
    const { layer, lines, sent, styles } = await linesOf(doc);
    const picture = await renderGray(bytes, 1);
    expect(picture.height).toBe(Math.round(layer.pageHeight)); // both show the same part of the page
    expect(sent.map((l) => l.text)).toEqual([LINE_TEXT]);
    expect(styles).toEqual([{ bold: false, underline: true, fontSize: LINE_SIZE }]);
    const ink = inkBounds(picture)!;
    const line = lines[0]!;
    // The glyphs start at the line's x and the stroke ends at its end; the glyphs' ascent and
    // descent lie inside its 0.88 + 0.22 font heights.
    expect(ink.left).toBeGreaterThanOrEqual(line.x - 1.5);
    expect(ink.left).toBeLessThanOrEqual(line.x + 3);
    expect(ink.right).toBeLessThanOrEqual(line.x + line.w + 1.5);
    expect(ink.right).toBeGreaterThanOrEqual(line.x + line.w - 1.5);
    expect(ink.top).toBeGreaterThanOrEqual(line.y - 1.5);
    expect(ink.top).toBeLessThanOrEqual(line.y + 6);
    expect(ink.bottom).toBeLessThanOrEqual(line.y + line.h + 1.5);
    expect(ink.bottom).toBeGreaterThanOrEqual(line.baselineY);
  });
});

describe("runPdfTextRoad", () => {
  interface Run {
    log: string[];
    written: PageItem[][];
    ended: string[];
    transport: FakeTransport;
  }

  function road(doc: PDFDocumentProxy, answer: unknown, extra: Partial<PdfTextRoadInput> = {}) {
    const run: Run = { log: [], written: [], ended: [], transport: new FakeTransport() };
    run.transport.answer("pdf_text_translate", answer);
    setTransport(run.transport);
    let clock = 1_700_000_000_000;
    const promise = runPdfTextRoad({
      pdfDoc: doc,
      pageNum: 1,
      lang: "KO",
      uiLang: "EN",
      makeBoxes: true,
      pushMsg: (m) => run.log.push(m.content),
      onItemsChange: (items) => run.written.push(items),
      onTranslateDone: () => run.ended.push("done"),
      onTranslateError: () => run.ended.push("error"),
      isCurrent: () => true,
      startedAt: clock - 2_345,
      now: () => clock,
      ...extra,
    });
    return { run, promise };
  }

  const textPdf = () =>
    pdfOf(async (pdf, page) => {
      const font = await pdf.embedFont(StandardFonts.Helvetica);
      const bold = await pdf.embedFont(StandardFonts.HelveticaBold);
      page.drawText("First line", { x: 72, y: 700, size: 12, font: bold });
      page.drawText("   ", { x: 200, y: 700, size: 12, font });
      page.drawText("Second line", { x: 72, y: 680, size: 10, font });
    });

  it("sends the lines, writes one item per patch and logs its way", async () => {
    const doc = await textPdf();
    const patches = [
      { text: "첫 줄", original: "First line", x: 72, y: 81, w: 60, h: 13, font_size: 40 },
      { text: "둘째 줄", original: "", x: 72, y: 103, w: 60, h: 11, font_size: 40 },
    ];
    const { run, promise } = road(doc, { patches, width: 0, height: 0, stats: null, warning: "slow cloud" });
    await promise;
    const [call] = run.transport.calls;
    expect(call!.name).toBe("pdf_text_translate");
    expect(call!.args.targetLang).toBe("KO");
    expect((call!.args.items as { text: string }[]).map((i) => i.text)).toEqual(["First line", "Second line"]);
    expect(run.log).toEqual([
      "📄 Extracting PDF text layer...",
      expect.stringMatching(/^ {3}· \d+ fragments → 2 lines \(Bold 1, Underline 0\)\. Translating to 한국어\.\.\.$/),
      "⚠️ slow cloud",
      "✅ 2.3s · 2 entries · PDF text",
    ]);
    expect(run.written).toHaveLength(1);
    expect(run.written[0]!.map((i) => [i.id, i.text, i.original, i.bold, i.fontSize, i.pageNum, i.visible])).toEqual([
      ["1700000000000-pdf-0", "첫 줄", "First line", true, 12, 1, true],
      ["1700000000000-pdf-1", "둘째 줄", "둘째 줄", false, 10, 1, true],
    ]);
    expect(run.ended).toEqual(["done"]);
  });

  it("counts every non-empty item among the fragments and writes even an empty answer", async () => {
    const { run, promise } = road(await textPdf(), { patches: [] });
    await promise;
    const layer = await readPageTextLayer(opened[0]!, 1);
    const count = layer.items.filter((i) => i.str !== "").length;
    expect(run.log[1]).toContain(`· ${count} fragments → 2 lines`);
    // No patches: no items, still one write.
    expect(run.written).toEqual([[]]);
    expect(run.log[2]).toBe("✅ 2.3s · 0 entries · PDF text");
  });

  it("ends with the no-text warning and sends nothing for a page without text", async () => {
    const doc = await pdfOf((_, page) => {
      page.drawRectangle({ x: 50, y: 50, width: 400, height: 600, color: rgb(0.2, 0.3, 0.4) });
    });
    const { run, promise } = road(doc, { patches: [] });
    await promise;
    expect(run.transport.calls).toEqual([]);
    expect(run.log).toEqual([
      "📄 Extracting PDF text layer...",
      '⚠️ This PDF has no text layer (comic/scanned PDF). Try "Image Conversion" mode.',
    ]);
    expect(run.ended).toEqual(["error"]);
  });

  it("a run cancelled while reading still sends its request, then drops the answer", async () => {
    const doc = await textPdf();
    let current = true;
    const { run, promise } = road(doc, () => {
      current = false; // cancelled while the cloud works
      return { patches: [{ text: "x", x: 0, y: 0, w: 1, h: 1 }], warning: "dropped too" };
    }, { isCurrent: () => current });
    await promise;
    expect(run.transport.calls).toHaveLength(1);
    expect(run.log).toHaveLength(2);
    expect(run.log[1]).toContain("fragments");
    expect(run.written).toEqual([]);
    expect(run.ended).toEqual([]);
  });

  it("a cancelled run without text ends silently", async () => {
    const doc = await pdfOf(() => {});
    const { run, promise } = road(doc, null, { isCurrent: () => false });
    await promise;
    expect(run.log).toEqual(["📄 Extracting PDF text layer..."]);
    expect(run.ended).toEqual([]);
  });

  it("lets a rejected command and a page that cannot be read reach the caller", async () => {
    const doc = await textPdf();
    const rejected = road(doc, new Error("cloud said no"));
    await expect(rejected.promise).rejects.toBe("cloud said no");
    expect(rejected.run.ended).toEqual([]);
    const missing = road(doc, null, { pageNum: 9 });
    await expect(missing.promise).rejects.toThrow();
    expect(missing.run.ended).toEqual([]);
  });
});
