import { describe, expect, it } from "vitest";
import { OPS } from "pdfjs-dist/legacy/build/pdf.mjs";
import { extractHorizontalLines, isUnderlined, type OperatorListInput } from "./horizontalLines";
import { itemsFromLinePatches, lineStyleOf, linesToSend, roundHalfUp, type PatchInput } from "./pdfTextItems";
import { LANG_LABELS, roadTexts, secondsText } from "./roadTexts";
import { uprightView } from "./pageView";
import { fragmentOf, fragmentsOf, mergeLines, sortFragments, type PdfTextItemInput, type PdfTextLine } from "./textLines";

const H = 792;
/** The map of an unturned page whose boxes start at the origin. */
const UP = uprightView(H);

/** A horizontal text item whose baseline lies `baseline` points below the page's top. */
function item(str: string, x: number, baseline: number, extra: { fh?: number; width?: number; font?: string } = {}): PdfTextItemInput {
  const fh = extra.fh ?? 12;
  return { str, transform: [fh, 0, 0, fh, x, H - baseline], width: extra.width ?? 25, fontName: extra.font };
}

function sentOf(items: PdfTextItemInput[]) {
  return linesToSend(mergeLines(sortFragments(fragmentsOf(items, UP))), []).sent;
}

describe("fragments", () => {
  it.each([
    ["font height from d", [2, 0, 0, -11, 5, 700], { fontHeight: 11, x: 5, baselineY: 92 }],
    ["font height from a when d is 0", [9, 0, 0, 0, 5, 700], { fontHeight: 9 }],
    ["font height from a when d is not a number", [9, 0, 0, Number.NaN, 5, 700], { fontHeight: 9 }],
    ["a quarter-turned item falls back to 10", [0, 12, -12, 0, 40, 700], { fontHeight: 10, x: 40 }],
  ] as const)("%s", (_, transform, expected) => {
    expect(fragmentOf({ str: "ab", transform, width: 3 }, UP)).toMatchObject(expected);
  });

  it("places the top by the ascent and the height at 1.1 font heights", () => {
    const f = fragmentOf({ str: "x", transform: [10, 0, 0, 10, 0, 700], width: 4 }, UP);
    expect(f.y).toBeCloseTo(92 - 8.8, 9);
    expect(f.h).toBeCloseTo(11, 9);
  });

  it.each([
    ["the renderer's width", 17, 17],
    ["a width of 0 stays 0", 0, 0],
    ["without a width: code units × font height × 0.5", undefined, 4 * 12 * 0.5],
  ] as const)("%s", (_, width, w) => {
    expect(fragmentOf({ str: "a😀b", transform: [12, 0, 0, 12, 0, 0], width }, UP).w).toBe(w);
  });

  it.each([
    ["Helvetica-Bold", undefined, true],
    ["ABCDEF+Arial-BlackItalic", undefined, true],
    ["Futura-HEAVY", undefined, true],
    ["g_d0_f1", "MyExtraBoldFamily", true],
    ["Helvetica", "sans-serif", false],
    [undefined, undefined, false],
  ] as const)("font %s / family %s is bold: %s", (fontName, fontFamily, bold) => {
    const f = fragmentOf({ str: "a", transform: [12, 0, 0, 12, 0, 0], fontName, fontFamily }, UP);
    expect(f.bold).toBe(bold);
    expect(f.fontName).toBe(fontName ?? "");
  });

  it("skips items with an empty string and keeps white-space-only ones", () => {
    const fragments = fragmentsOf([item("Hello", 72, 100), item("", 90, 100), item("   ", 98, 100), item("World", 100, 100)], UP);
    expect(fragments.map((f) => f.text)).toEqual(["Hello", "   ", "World"]);
    expect(sentOf([item("Hello", 72, 100), item("   ", 98, 100), item("World", 100, 100)])).toEqual([
      { text: "Hello World", x: 72, y: 89, w: 53, h: 13 },
    ]);
    expect(sentOf([item(" \n\t ", 72, 100)])).toEqual([]);
  });
});

describe("sorting and merging into lines", () => {
  it.each([
    {
      name: "a gap of 3 (above 1.8) puts a blank between Hello and World",
      items: [item("Hello", 72, 100), item("World", 100, 100)],
      lines: [["Hello World", 72, 53]],
    },
    {
      name: "a gap of 1 joins them without a blank",
      items: [item("Hello", 72, 100), item("World", 98, 100)],
      lines: [["HelloWorld", 72, 51]],
    },
    {
      name: "an overlapping fragment joins (negative gap) and the width spans both",
      items: [item("Hello", 72, 100), item("lo", 90, 100, { width: 10 })],
      lines: [["Hellolo", 72, 28]],
    },
    {
      name: "no blank is added next to one already there",
      items: [item("Hello ", 72, 100), item("World", 100, 100), item(" again", 128, 100)],
      lines: [["Hello World again", 72, 81]],
    },
    {
      name: "a fragment 30 points after the line's end starts a line of its own (two columns)",
      items: [item("Left", 72, 100, { width: 100 }), item("Right", 202, 100, { width: 100 })],
      lines: [["Left", 72, 100], ["Right", 202, 100]],
    },
    {
      name: "29 points after the end still joins",
      items: [item("Left", 72, 100, { width: 100 }), item("Right", 201, 100, { width: 100 })],
      lines: [["Left Right", 72, 229]],
    },
    {
      name: "a top 4 points lower counts as the same line",
      items: [item("Hello", 72, 100), item("World", 100, 104)],
      lines: [["Hello World", 72, 53]],
    },
    {
      name: "a top 8 points lower starts a new line",
      items: [item("Hello", 72, 100), item("World", 100, 108)],
      lines: [["Hello", 72, 25], ["World", 100, 25]],
    },
    {
      name: "items given out of order are read top to bottom, left to right",
      items: [item("second", 72, 130), item("B", 100, 100), item("A", 72, 100)],
      lines: [["A B", 72, 53], ["second", 72, 25]],
    },
    {
      name: "only the line made last takes a fragment: a column's next row does not join the row above",
      items: [item("a1", 72, 100), item("b1", 300, 100), item("a2", 72, 112), item("b2", 300, 112)],
      lines: [["a1", 72, 25], ["b1", 300, 25], ["a2", 72, 25], ["b2", 300, 25]],
    },
  ])("$name", ({ items, lines }) => {
    expect(sentOf(items).map((l) => [l.text, l.x, l.w])).toEqual(lines);
  });

  it("keeps the first fragment's position and takes the largest height", () => {
    const [line] = mergeLines(sortFragments(fragmentsOf([item("Big", 72, 100, { fh: 12 }), item("small", 100, 101, { fh: 8 })], UP)));
    expect(line).toMatchObject({ x: 72, baselineY: 100, fontHeight: 12, totalCount: 2 });
    expect(line!.y).toBeCloseTo(100 - 12 * 0.88, 9);
    expect(line!.h).toBeCloseTo(13.2, 9);
  });

  it("sorts stably: equal fragments keep their order", () => {
    const same = [item("one", 72, 100), item("two", 72, 100), item("three", 72, 100)];
    expect(sortFragments(fragmentsOf(same, UP)).map((f) => f.text)).toEqual(["one", "two", "three"]);
  });

  it("sends texts trimmed with each run of white space as one blank", () => {
    expect(sentOf([item("  Hello \t\u00a0 big  ", 72, 100, { width: 60 }), item("world ", 133, 100)])).toEqual([
      { text: "Hello big world", x: 72, y: 89, w: 86, h: 13 },
    ]);
  });
});

describe("horizontal strokes and underlines", () => {
  const ops = (...list: [number, unknown][]): OperatorListInput => ({
    fnArray: list.map(([fn]) => fn),
    argsArray: list.map(([, args]) => args),
  });

  it("takes thin wide paths and rectangles, in operator order", () => {
    const opList = ops(
      [OPS.constructPath, [OPS.stroke, [null], new Float32Array([70, 698, 130, 699])]],
      [OPS.constructPath, [OPS.stroke, [null], [70, 690, 130, 699]]], // 9 points tall
      [OPS.constructPath, [OPS.fill, [null], [10, 10, 14, 10]]], // 4 long
      [OPS.constructPath, [OPS.fill, [null], [10, 10, 30, 14]]], // 20 × 4: not under 3 tall
      [OPS.constructPath, [OPS.fill, [null], null]],
      [OPS.constructPath, [OPS.fill, [null], [1, 2, 3]]],
      [OPS.constructPath, [OPS.fill, [null], [Infinity, Infinity, -Infinity, -Infinity]]],
      [OPS.rectangle, [100, 500, 200, 1]],
      [OPS.rectangle, [100, 500, 6, 2]], // 6 < 5 × 2
      [OPS.rectangle, [100, 500]],
      [OPS.stroke, null],
      [OPS.constructPath, []],
      [OPS.beginText, [0, 0, 100, 0.5]], // not a path
    );
    expect(extractHorizontalLines(opList, UP)).toEqual([
      { x: 70, y: 93.5, w: 60 },
      { x: 100, y: 291.5, w: 200 },
    ]);
  });

  it("takes each path through the transforms in force and the page's view", () => {
    const path = (box: number[]) => [OPS.constructPath, [OPS.stroke, [null], box]] as [number, unknown];
    const opList = ops(
      [OPS.save, null],
      [OPS.transform, [1, 0, 0, 1, 100, -10]],
      path([0, 698, 60, 699]), // moved right by 100, down by 10
      [OPS.restore, null],
      path([0, 698, 60, 699]), // as drawn again
      [OPS.paintFormXObjectBegin, [[2, 0, 0, 2, 0, 0], [0, 0, 100, 100]]],
      path([10, 300, 40, 300.5]), // doubled by the form's matrix
      [OPS.paintFormXObjectEnd, null],
      [OPS.beginAnnotation, ["a1", [0, 0, 50, 50], [1, 0, 0, 1, 5, 5], [1, 0, 0, 1, 0, 0], false]],
      path([0, 0, 30, 1]), // placed by the annotation
      [OPS.endAnnotation, null],
      [OPS.restore, null], // one restore too many leaves the page's own space
      path([0, 100, 0, 160]), // upright: no segment on an unturned page
    );
    expect(extractHorizontalLines(opList, UP)).toEqual([
      { x: 100, y: 792 - 688.5, w: 60 },
      { x: 0, y: 792 - 698.5, w: 60 },
      { x: 20, y: 792 - 600.5, w: 60 },
      { x: 5, y: 792 - 5.5, w: 30 },
    ]);
    // On a page turned by 90° the upright path is the horizontal one: x = v, y = u.
    const turned = extractHorizontalLines(ops(path([0, 100, 0, 160]), path([0, 698, 60, 699])), [0, 1, 1, 0, 0, 0]);
    expect(turned).toEqual([{ x: 100, y: 0, w: 60 }]);
  });

  const line = { x: 72, w: 50, baselineY: 92, fontHeight: 12 };
  it.each([
    ["a stroke 1.5 below the baseline covering the line", { x: 70, y: 93.5, w: 60 }, true],
    ["2 points above the baseline", { x: 70, y: 90, w: 60 }, true],
    ["2.5 points above the baseline", { x: 70, y: 89.5, w: 60 }, false],
    ["half a font height below", { x: 70, y: 98, w: 60 }, true],
    ["further below", { x: 70, y: 98.5, w: 60 }, false],
    ["covering exactly half the line", { x: 97, y: 93, w: 60 }, false],
    ["a short stroke wholly under the line", { x: 80, y: 93, w: 6 }, true],
    ["beside the line", { x: 130, y: 93, w: 60 }, false],
  ] as const)("%s: %s", (_, segment, underlined) => {
    expect(isUnderlined(line, [segment])).toBe(underlined);
  });
});

describe("line styles, lines sent and items", () => {
  const lineOf = (boldCount: number, totalCount: number): PdfTextLine => ({
    text: "t", fontHeight: 11.5, x: 0, y: 0, baselineY: 10, w: 10, h: 12, bold: false, fontName: "", boldCount, totalCount,
  });
  it.each([
    [2, 3, true],
    [1, 2, false],
    [1, 1, true],
    [0, 1, false],
  ])("%i bold of %i is bold: %s", (boldCount, totalCount, bold) => {
    expect(lineStyleOf(lineOf(boldCount, totalCount), [])).toEqual({ bold, underline: false, fontSize: 11.5 });
  });

  it("counts bold by fragments merged from real names", () => {
    const items = [item("a", 72, 100, { font: "Helvetica-Bold" }), item("b", 100, 100, { font: "Helvetica" }), item("c", 128, 100, { font: "Arial-BoldMT" })];
    const { styles } = linesToSend(mergeLines(sortFragments(fragmentsOf(items, UP))), []);
    expect(styles.map((s) => s.bold)).toEqual([true]);
  });

  it.each([
    [10.5, 11],
    [-10.5, -10],
    [2.5, 3],
    [-2.5, -2],
    [2.49, 2],
    [-2.51, -3],
  ])("rounds %d to %d", (value, rounded) => {
    expect(roundHalfUp(value)).toBe(rounded);
  });

  it("sends coordinates 10.5 and −10.5 as 11 and −10", () => {
    // Font height 25: the top lies 22 above the baseline, the height is 27.5.
    const frag = { str: "x", transform: [25, 0, 0, 25, -10.5, H - 32.5], width: 10.5 };
    expect(sentOf([frag])[0]).toMatchObject({ x: -10, y: 11, w: 11, h: 28 });
  });

  const styles = [
    { bold: true, underline: false, fontSize: 11.5 },
    { bold: false, underline: true, fontSize: 3 },
  ];
  const patch = (text: string, original?: string, h = 20): PatchInput => ({ text, original, x: 1.5, y: 2, w: 30, h });

  it("makes one item per patch with the style of the line at its index", () => {
    const items = itemsFromLinePatches([patch("안녕", "Hello"), patch("세계", ""), patch("더", undefined, 21)], styles, {
      madeAt: 1700000000000,
      visible: false,
      pageNum: 4,
    });
    expect(items).toEqual([
      { id: "1700000000000-pdf-0", x: 1.5, y: 2, w: 30, h: 20, original: "Hello", translated: "안녕", text: "안녕", visible: false, fontSize: 12, selected: false, bold: true, underline: false, pageNum: 4 },
      { id: "1700000000000-pdf-1", x: 1.5, y: 2, w: 30, h: 20, original: "세계", translated: "세계", text: "세계", visible: false, fontSize: 6, selected: false, bold: false, underline: true, pageNum: 4 },
      // No line for it: h × 0.7 = 14.7 and no style.
      { id: "1700000000000-pdf-2", x: 1.5, y: 2, w: 30, h: 21, original: "더", translated: "더", text: "더", visible: false, fontSize: 15, selected: false, bold: false, underline: false, pageNum: 4 },
    ]);
  });

  it("gives lines without a patch no item", () => {
    expect(itemsFromLinePatches([patch("a")], styles, { madeAt: 1, visible: true, pageNum: 1 })).toHaveLength(1);
  });
});

describe("log texts", () => {
  const counts = { fragments: 9, lines: 4, bold: 1, underline: 2 };
  it.each([
    ["KO", "   · 9개 조각 → 4줄 (Bold 1, Underline 2). 日本語 번역 중..."],
    ["EN", "   · 9 fragments → 4 lines (Bold 1, Underline 2). Translating to 日本語..."],
    ["JP", "   · 9 個の断片 → 4 行 (Bold 1, Underline 2)。日本語 に翻訳中…"],
  ])("lines found in %s name the target by its own label", (ui, text) => {
    expect(roadTexts.linesFound(ui, counts, "JP")).toBe(text);
  });

  it("has the three target labels", () => {
    expect(LANG_LABELS).toEqual({ KO: "한국어", EN: "English", JP: "日本語" });
  });

  it.each([
    [1250, "1.3"],
    [1249, "1.2"],
    [0, "0.0"],
    [12345, "12.3"],
    [59960, "60.0"],
  ])("%i ms since the start reads %s s", (ms, text) => {
    expect(secondsText(ms)).toBe(text);
    expect(roadTexts.done(ms, 3)).toBe(`✅ ${text}s · 3 entries · PDF text`);
  });

  it("quotes the image mode in the no-text texts", () => {
    expect(roadTexts.noText("EN")).toBe('⚠️ This PDF has no text layer (comic/scanned PDF). Try "Image Conversion" mode.');
    expect(roadTexts.noText("KO")).toContain('"이미지 변환"');
    expect(roadTexts.noText("JP")).toContain('"画像変換"');
  });
});
