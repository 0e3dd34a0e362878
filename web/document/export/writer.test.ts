// The writer on real fonts fetched over HTTP, its output read back by qpdf and poppler.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { PDFDict, PDFDocument, PDFName, PDFRawStream, StandardFonts, concatTransformationMatrix, decodePDFRawStream } from "pdf-lib";
import fontkit from "@pdf-lib/fontkit";
import { readFileSync } from "node:fs";
import { exportTranslatedPdf } from "./writer";
import { openPdfDocument } from "../load/pdfDocument";
import { clearFontCache } from "./fonts";
import { evenGlyphFontkit } from "./fontkitSubset";
import { baselineOf, makeParagraphs } from "./layout";
import type { ExportItem } from "./types";
import { SYSTEM_FONTS, useFontServer } from "./testing/fontServer";
import { encryptPdf, inkBounds, inkIn, pageCount, pageText, qpdfCheck, renderGray, wordBoxes, type InkBounds } from "./testing/pdfTools";
import { TURNED_PAGES, turnedPagePdf } from "../testing/turnedPages";

// Each case runs qpdf or poppler on real fonts; on a busy machine that takes seconds.
vi.setConfig({ testTimeout: 30_000 });

const server = useFontServer();
const url = (path: string) => `${server.base}${path}`;
const FONT = {
  KO: () => url("/fonts/NanumGothic.ttf"),
  JP: () => url("/fonts/ipag.ttf"),
  EN: () => url("/fonts/NotoSans-Regular.ttf"),
};

beforeEach(() => {
  clearFontCache();
});

/** A PDF of `pages` Letter pages; `original` is drawn in Helvetica at each given box. */
async function sourcePdf(pages: number, original: { page: number; x: number; y: number; text: string }[] = []) {
  const doc = await PDFDocument.create();
  const helvetica = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 0; i < pages; i += 1) doc.addPage([612, 792]);
  for (const o of original) doc.getPage(o.page - 1).drawText(o.text, { x: o.x, y: 792 - o.y - 10, size: 10, font: helvetica });
  return doc.save();
}

function item(pageNum: number, y: number, text: string, extra: Partial<ExportItem> = {}): ExportItem {
  return { pageNum, x: 60, y, w: 300, h: 20, text, fontSize: 12, original: "source", ...extra };
}

describe("exportTranslatedPdf on real fonts", () => {
  it.each([
    ["KO", "번역된 한국어 문장입니다", FONT.KO],
    ["JP", "翻訳された日本語の文です", FONT.JP],
    ["EN", "A translated English sentence", FONT.EN],
  ] as const)("%s: qpdf accepts it, pdftotext finds the text, poppler draws ink where it is", async (lang, text, font) => {
    const source = await sourcePdf(2, [{ page: 2, x: 60, y: 100, text: "Original source words" }]);
    const kept = source.slice();
    const result = await exportTranslatedPdf(source, [item(2, 100, text, { bold: true, underline: true })], { targetLang: lang, fontUrls: [font()] });
    expect(source).toEqual(kept);
    expect(result.leftOut).toBe(0);
    expect(result.fontName).not.toBe("Helvetica");
    const check = await qpdfCheck(result.bytes);
    expect(check.ok, check.output).toBe(true);
    expect(await pageCount(result.bytes)).toBe(2);
    expect((await pageText(result.bytes, 2)).replace(/\s+/gu, "")).toContain(text.replace(/\s+/gu, ""));
    expect(await pageText(result.bytes, 1)).not.toContain(text.slice(0, 4));
    const page = await renderGray(result.bytes, 2);
    const blank = await renderGray(await sourcePdf(2), 2);
    const box = [60, 100, 300, 20] as const;
    expect(inkIn(blank, ...box)).toBe(0);
    expect(inkIn(page, ...box)).toBeGreaterThan(150);
  });

  it.each([
    ["Korean", SYSTEM_FONTS.korean, FONT.KO, "KO", "가나다 한글 글꼴 확인 뷁"],
    ["Japanese", SYSTEM_FONTS.japanese, FONT.JP, "JP", "漢字とかなの確認です"],
  ] as const)("%s subset glyphs render exactly as the whole font does", async (_name, path, font, lang, text) => {
    // The subset of a few glyphs uses the short offset format, where unpadded glyph records break.
    const exported = await exportTranslatedPdf(await sourcePdf(1), [item(1, 200, text, { fontSize: 20, h: 30 })], {
      targetLang: lang,
      fontUrls: [font()],
    });
    const reference = await PDFDocument.create();
    reference.registerFontkit(fontkit);
    const whole = await reference.embedFont(readFileSync(path), { subset: false });
    const [p] = makeParagraphs([item(1, 200, text, { fontSize: 20, h: 30 })], whole);
    reference.addPage([612, 792]).drawText(p!.lines[0]!, { x: 61, y: 792 - baselineOf(p!, 0), size: 20, font: whole });
    const mine = await renderGray(exported.bytes, 1, 144);
    const theirs = await renderGray(await reference.save(), 1, 144);
    let differing = 0;
    for (let i = 0; i < mine.data.length; i += 1) if (Math.abs(mine.data[i]! - theirs.data[i]!) > 64) differing += 1;
    expect(inkIn(theirs, 0, 0, theirs.width, theirs.height)).toBeGreaterThan(500);
    expect(differing).toBe(0);
  }, 60_000); // embedding and rendering a whole CJK font takes longer still

  it("keeps the embedded subset's glyph records even-sized and in step with the source font", async () => {
    const text = "뷁쓗 가나다라 숲속 ㄱㄴㄷ";
    const exported = await exportTranslatedPdf(await sourcePdf(1), [item(1, 100, text)], { targetLang: "KO", fontUrls: [FONT.KO()] });
    const doc = await PDFDocument.load(exported.bytes);
    const fontFiles = doc.context
      .enumerateIndirectObjects()
      .map(([, obj]) => obj)
      .filter((obj): obj is PDFDict => obj instanceof PDFDict && obj.get(PDFName.of("Type")) === PDFName.of("FontDescriptor"))
      .map((descriptor) => doc.context.lookup(descriptor.get(PDFName.of("FontFile2"))))
      .filter((stream): stream is PDFRawStream => stream instanceof PDFRawStream);
    expect(fontFiles).toHaveLength(1);
    const subset = evenGlyphFontkit.create(decodePDFRawStream(fontFiles[0]!).decode());
    expect((subset as unknown as { head: { indexToLocFormat: number } }).head.indexToLocFormat).toBe(0);
    const source = fontkit.create(readFileSync(SYSTEM_FONTS.korean));
    const sourcePaths = [...new Set(text.replace(/\s/gu, ""))].map((ch) => source.glyphForCodePoint(ch.codePointAt(0)!).path.toSVG());
    const subsetPaths = new Set<string>();
    for (let gid = 1; gid < subset.numGlyphs; gid += 1) subsetPaths.add(subset.getGlyph(gid).path.toSVG());
    for (const path of sourcePaths) expect(subsetPaths.has(path)).toBe(true);
  });
});

describe("line styles", () => {
  it("draws bold twice, 0.4 to the right, and underlines 1.5 below the baseline", async () => {
    const styled = async (style: Partial<ExportItem>) => {
      const result = await exportTranslatedPdf(await sourcePdf(1), [item(1, 100, "Underlined words here", style)], { targetLang: "EN", fontUrls: [FONT.EN()] });
      return renderGray(result.bytes, 1, 144);
    };
    const [plain, bold, underlined] = await Promise.all([styled({}), styled({ bold: true }), styled({ underline: true })]);
    const box = [120, 190, 600, 50] as const; // the item's box at 144 dpi
    expect(inkIn(bold, ...box)).toBeGreaterThan(inkIn(plain, ...box) * 1.1);
    // Baseline 100 + 12 − 2.64 = 109.36, underline at 110.86 (221.7 px), 0.72 thick.
    const underlineRows = (image: typeof plain) => inkIn(image, 130, 221, 150, 2);
    expect(underlineRows(plain)).toBe(0);
    expect(underlineRows(underlined)).toBeGreaterThanOrEqual(140); // one full row
    expect(inkIn(underlined, 130, 226, 150, 10)).toBe(0);
  });
});

describe("the output in pdf.js", () => {
  it.each([
    ["KO", "한국어 번역문 확인", FONT.KO],
    ["JP", "日本語の翻訳文を確認", FONT.JP],
  ] as const)("%s: pdf.js loads the embedded subset font without warnings and finds the text", async (lang, text, font) => {
    const result = await exportTranslatedPdf(await sourcePdf(1), [item(1, 100, text, { bold: true })], { targetLang: lang, fontUrls: [font()] });
    const doc = await openPdfDocument(result.bytes, { fontExtraProperties: true });
    const page = await doc.getPage(1);
    const content = await page.getTextContent();
    const strings = content.items.map((entry) => ("str" in entry ? entry.str : "")).join("");
    expect(strings.replace(/\s+/gu, "")).toContain(text.replace(/\s+/gu, "").repeat(2)); // drawn twice: bold
    await page.getOperatorList();
    const fontId = content.items.map((entry) => ("fontName" in entry ? entry.fontName : "")).find((name) => name !== "")!;
    const loaded = page.commonObjs.get(fontId) as { missingFile?: boolean; data?: Uint8Array; name?: string };
    expect(loaded.missingFile).toBe(false);
    expect(loaded.data?.length).toBeGreaterThan(1000);
    const complaints = vi.mocked(console.log).mock.calls.flat().filter((line) => /warning|error/iu.test(String(line)));
    expect(complaints).toEqual([]);
    await doc.destroy();
  });
});

describe("continuation pages", () => {
  /** Items on page 2 of 5; with `overflow`, the page needs one continuation page. */
  function pageTwoItems(overflow: boolean): ExportItem[] {
    const items = [item(2, 100, "First paragraph stays"), item(2, 700, "Last paragraph moves on")];
    if (overflow) items.unshift(item(2, 120, "Grows ".repeat(60), { w: 200 }));
    return items;
  }

  it.each([
    [false, 5],
    [true, 6],
  ])("a 5-page PDF with items on page 2 (overflow %s) gives %i pages", async (overflow, pages) => {
    const result = await exportTranslatedPdf(await sourcePdf(5), pageTwoItems(overflow), { targetLang: "EN", fontUrls: [FONT.EN()] });
    expect(await pageCount(result.bytes)).toBe(pages);
    expect(result.leftOut).toBe(0);
    const page3 = await pageText(result.bytes, 3);
    if (overflow) {
      expect(page3).toContain("— Page 2 continued (1/1) —");
      expect(page3).toContain("Last paragraph moves on");
      expect(await pageText(result.bytes, 2)).not.toContain("Last paragraph");
    } else {
      expect(page3.trim()).toBe("");
      expect(await pageText(result.bytes, 2)).toContain("Last paragraph moves on");
    }
    expect((await qpdfCheck(result.bytes)).ok).toBe(true);
  });

  it("leaves out and counts what does not fit after two continuation pages, still whiting out its source", async () => {
    const tall = (y: number, label: string) => item(1, y, `${label} ${"word ".repeat(200)}`, { w: 200 });
    const source = await sourcePdf(1, [{ page: 1, x: 60, y: 600, text: "ORIGINALFOURTH" }]);
    const result = await exportTranslatedPdf(source, [tall(100, "one"), tall(300, "two"), tall(500, "three"), tall(600, "four")], {
      targetLang: "EN",
      fontUrls: [FONT.EN()],
    });
    expect(await pageCount(result.bytes)).toBe(3);
    expect(result.leftOutDetail.notPlaced).toBe(1);
    expect(result.leftOut).toBe(1);
    const all = (await Promise.all([1, 2, 3].map((n) => pageText(result.bytes, n)))).join("\n");
    expect(all).toContain("three");
    expect(all).not.toContain("four");
    const page = await renderGray(result.bytes, 1);
    expect(inkIn(page, 55, 595, 310, 30)).toBe(0); // the original under the undrawn paragraph is gone
  });
});

describe("source pages", () => {
  it("draws in the page's own coordinates even when the page's content leaves a transform in place", async () => {
    const doc = await PDFDocument.create();
    doc.addPage([612, 792]).pushOperators(concatTransformationMatrix(0.5, 0, 0, 0.5, 0, 0)); // no q/Q around it
    const result = await exportTranslatedPdf(await doc.save(), [item(1, 100, "Placed where the box is", { h: 20, fontSize: 14 })], {
      targetLang: "EN",
      fontUrls: [FONT.EN()],
    });
    const page = await renderGray(result.bytes, 1);
    expect(inkIn(page, 60, 100, 300, 20)).toBeGreaterThan(100);
    // Under the page's halving transform the line would land near (30, 451).
    expect(inkIn(page, 0, 0, 612, 95) + inkIn(page, 0, 125, 612, 667)).toBe(0);
  });
});

describe("turned and cropped source pages", () => {
  // Items are measured on the page as the viewer shows it (cropped, turned); poppler, reading the
  // written file on its own, must find the translation there, upright, and the original gone.
  const box = (ink: InkBounds) => ({ x: ink.left - 2, y: ink.top - 2, w: ink.right - ink.left + 4, h: ink.bottom - ink.top + 4 });

  it.each(TURNED_PAGES.map((page) => [page.name, page] as const))("%s: the translation lands on the original, upright", async (_name, page) => {
    const source = await turnedPagePdf(page);
    const before = await renderGray(source, 1);
    const where = box(inkBounds(before)!);
    const result = await exportTranslatedPdf(source, [item(1, where.y, "Translated", { ...where, fontSize: 16 })], { targetLang: "EN", fontUrls: [FONT.EN()] });
    expect(result.leftOut).toBe(0);
    expect(await pageCount(result.bytes)).toBe(1);

    const after = await renderGray(result.bytes, 1);
    expect([after.width, after.height]).toEqual([before.width, before.height]);
    const ink = inkBounds(after)!;
    // Every dark pixel left lies in the item's box: the original's wider line is whited out.
    expect(ink.left).toBeGreaterThanOrEqual(where.x);
    expect(ink.top).toBeGreaterThanOrEqual(where.y);
    expect(ink.bottom).toBeLessThanOrEqual(where.y + where.h);
    expect(ink.right).toBeLessThan(where.x + where.w * 0.7);
    expect(ink.right - ink.left).toBeGreaterThan(3 * (ink.bottom - ink.top)); // a line read across, not down

    const words = await wordBoxes(result.bytes, 1);
    const word = words.find((w) => w.text === "Translated")!;
    expect(word, JSON.stringify(words)).toBeDefined();
    expect(word.xMax - word.xMin).toBeGreaterThan(2 * (word.yMax - word.yMin));
    expect(word.xMin).toBeCloseTo(where.x + 1, 0);
    const middle = (word.yMin + word.yMax) / 2;
    expect(middle).toBeGreaterThan(where.y);
    expect(middle).toBeLessThan(where.y + where.h);
    expect((await qpdfCheck(result.bytes)).ok).toBe(true);
  });

  it("a turned page's continuation page has the page's shape as seen, and its text upright", async () => {
    const source = await turnedPagePdf({ name: "turned", rotate: 90 });
    const result = await exportTranslatedPdf(source, [item(1, 520, "Moves on ".repeat(40), { x: 60, w: 400, h: 20 })], { targetLang: "EN", fontUrls: [FONT.EN()] });
    expect(await pageCount(result.bytes)).toBe(2);
    const next = await renderGray(result.bytes, 2);
    expect([next.width, next.height]).toEqual([792, 612]);
    const words = (await wordBoxes(result.bytes, 2)).filter((w) => w.text === "Moves");
    expect(words.length).toBeGreaterThan(0);
    for (const w of words) expect(w.xMax - w.xMin).toBeGreaterThan(w.yMax - w.yMin);
  });
});

describe("invisible characters", () => {
  it.each([
    ["KO", "가\u200B나\u00AD다\u2060라", "가나다라", FONT.KO],
    ["EN", "Le\u200Eft\u200F \u202Aemb\u202Bed\u202C \u202Dov\u202Eer \u2066is\u2067ol\u2068at\u2069e \u2061x\uFEFF", "Left embed over isolate x", FONT.EN],
  ] as const)("%s: %j draws nothing for them and takes no room, as %j does", async (lang, text, visible, font) => {
    const draw = (t: string) => exportTranslatedPdf(source, [item(1, 100, t, { fontSize: 20, h: 30 })], { targetLang: lang, fontUrls: [font()] });
    const source = await sourcePdf(1);
    const [marked, plain] = [await draw(text), await draw(visible)];
    expect(marked.leftOut).toBe(0);
    expect((await pageText(marked.bytes, 1)).trim()).toBe(visible);
    const [a, b] = [await renderGray(marked.bytes, 1, 144), await renderGray(plain.bytes, 1, 144)];
    expect(inkIn(b, 0, 0, b.width, b.height)).toBeGreaterThan(300);
    let differing = 0;
    for (let i = 0; i < a.data.length; i += 1) if (a.data[i] !== b.data[i]) differing += 1;
    expect(differing).toBe(0);
  });

  it("an item of invisible characters only is not drawn, and nothing is lost", async () => {
    const result = await exportTranslatedPdf(await sourcePdf(1), [item(1, 100, "\u200B\u00AD\u2060"), item(1, 200, "Seen")], { targetLang: "EN", fontUrls: [FONT.EN()] });
    expect(result.leftOut).toBe(0);
    expect((await pageText(result.bytes, 1)).trim()).toBe("Seen");
  });
});

describe("fonts that cannot be had", () => {
  it("falls back to Helvetica after every address fails: Latin lines drawn, Korean lines counted as left out", async () => {
    const result = await exportTranslatedPdf(
      await sourcePdf(1),
      [item(1, 100, "Plain Latin line"), item(1, 200, "한국어 줄"), item(1, 300, "또 한국어")],
      {
        targetLang: "KO",
        fontUrls: ["/missing.ttf", "/html", "/truncated.ttf", "/cff.otf", "/big.ttf", "/hang.ttf"].map(url),
        fontLimits: { timeoutMs: 500 },
      },
    );
    expect(result.fontName).toBe("Helvetica");
    expect(result.leftOut).toBe(2);
    expect(result.leftOutDetail.linesSkipped).toBe(2);
    const text = await pageText(result.bytes, 1);
    expect(text).toContain("Plain Latin line");
    expect(text).not.toContain("한국어");
    expect((await qpdfCheck(result.bytes)).ok).toBe(true);
  });

  it("tries the next address after refused data and draws with it", async () => {
    const result = await exportTranslatedPdf(await sourcePdf(1), [item(1, 100, "한국어 문장")], {
      targetLang: "KO",
      fontUrls: [url("/cff.otf"), FONT.KO()],
    });
    expect(result.fontName).toContain("NanumGothic");
    expect(await pageText(result.bytes, 1)).toContain("한국어 문장");
  });
});

describe("awkward input", () => {
  it("refuses an encrypted PDF with the writer's reason and leaves the bytes alone", async () => {
    const encrypted = await encryptPdf(await sourcePdf(1));
    const kept = encrypted.slice();
    await expect(exportTranslatedPdf(encrypted, [item(1, 100, "x")], { targetLang: "EN", fontUrls: [FONT.EN()] })).rejects.toThrow("암호화된 PDF에는 번역문을 넣을 수 없습니다 (encrypted PDF)");
    expect(encrypted).toEqual(kept);
  });

  it.each([
    ["not a PDF at all", () => Promise.resolve(new TextEncoder().encode("hello, this is not a PDF"))],
    ["a PDF cut in half", async () => (await sourcePdf(2)).slice(0, 300)],
  ])("%s either fails with a text or completes with every item counted", async (_name, bytes) => {
    const items = [item(1, 100, "Some text")];
    let outcome: { leftOut: number } | string;
    try {
      outcome = await exportTranslatedPdf(await bytes(), items, { targetLang: "EN", fontUrls: [FONT.EN()] });
    } catch (error) {
      outcome = (error as Error).message;
    }
    if (typeof outcome === "string") expect(outcome.length).toBeGreaterThan(0);
    else expect(outcome.leftOut).toBe(1);
  });

  it("counts items of pages the document does not have, and writes the rest", async () => {
    const empty = await (await PDFDocument.create()).save({ addDefaultPage: false });
    expect((await PDFDocument.load(empty)).getPageCount()).toBe(0);
    const none = await exportTranslatedPdf(empty, [item(1, 100, "Nowhere")], { targetLang: "EN", fontUrls: [FONT.EN()] });
    expect(none.leftOut).toBe(1);
    expect((await PDFDocument.load(none.bytes)).getPageCount()).toBe(0);
    const some = await exportTranslatedPdf(
      await sourcePdf(2),
      [item(0, 100, "zero"), item(3, 100, "three"), item(1.5, 100, "half"), item(2, 100, "Kept text")],
      { targetLang: "EN", fontUrls: [FONT.EN()] },
    );
    expect(some.leftOutDetail.notPlaced).toBe(3);
    expect(await pageText(some.bytes, 2)).toContain("Kept text");
  });

  it.each([
    ["a 10,000-character item", "가".repeat(10_000), { cutOff: 1 }],
    ["an item of combining marks only (the font has none)", "\u0301\u0308\u0301", { missingGlyphs: 1 }],
    ["emoji the font lacks", "웃음 😀 끝", { missingGlyphs: 1 }],
  ])("%s completes and reports what did not make it", async (_name, text, expected) => {
    const result = await exportTranslatedPdf(await sourcePdf(1), [item(1, 100, text, { w: 200 }), item(1, 400, "다음 항목")], {
      targetLang: "KO",
      fontUrls: [FONT.KO()],
    });
    expect(result.leftOutDetail).toMatchObject(expected);
    expect(result.leftOut).toBe(Object.keys(expected).length);
    expect((await qpdfCheck(result.bytes)).ok).toBe(true);
    const all = (await Promise.all(Array.from({ length: await pageCount(result.bytes) }, (_, i) => pageText(result.bytes, i + 1)))).join("");
    expect(all).toContain("다음 항목");
  });
});
