import { describe, expect, it } from "vitest";
import {
  baselineOf,
  continuationHeader,
  drawnWhiteout,
  makeParagraphs,
  paginate,
  paragraphFontSize,
  placeStrips,
  pushDown,
  sourceWhiteout,
  underlineThickness,
} from "./layout";
import type { ExportItem, GraphicStrip, Paragraph } from "./types";
import type { MeasuringFont } from "./wrap";

/** Every character 5 points wide at size 10. */
const monospace: MeasuringFont = { widthOfTextAtSize: (text, size) => Array.from(text).length * size * 0.5 };

function item(y: number, h: number, text: string, extra: Partial<ExportItem> = {}): ExportItem {
  return { pageNum: 1, x: 10, y, w: 100, h, text, fontSize: 10, original: "", ...extra };
}

/** Paragraphs at given tops with given heights, laid out as on the page. */
function placed(specs: { y: number; h?: number; newH: number }[]): Paragraph[] {
  return specs.map((s, order) => ({
    origX: 0, origY: s.y, origW: 100, origH: s.h ?? s.newH, text: "t", fontSize: 10, bold: false, underline: false,
    lines: ["t"], newH: s.newH, pageIndex: 0, finalY: s.y, order,
  }));
}

describe("paragraphs", () => {
  it("a translation needing three lines at size 10 gets newH 38 and pushes everything below by 18", () => {
    // 60 characters of 5 points in a 100-point box: three lines of 20.
    const words = Array.from({ length: 12 }, () => "abcd").join(" ");
    const paragraphs = makeParagraphs(
      [item(300, 20, "below right", { x: 400 }), item(100, 20, words), item(200, 20, "below")],
      monospace,
    );
    pushDown(paragraphs);
    expect(paragraphs.map((p) => [p.origY, p.lines.length, p.newH, p.finalY])).toEqual([
      [100, 3, 38, 100],
      [200, 1, 14, 218],
      [300, 1, 14, 318],
    ]);
  });

  it.each([
    [{ fontSize: 14, h: 40 }, 14],
    [{ fontSize: 0, h: 40 }, 30],
    [{ fontSize: Number.NaN, h: 6 }, 8],
    [{ fontSize: -3, h: 13 }, 10],
  ])("font size of %o is %d", (input, size) => {
    expect(paragraphFontSize(input)).toBe(size);
  });

  it("keeps item order between paragraphs at the same top", () => {
    const paragraphs = makeParagraphs([item(50, 10, "b"), item(10, 10, "a"), item(50, 10, "c")], monospace);
    expect(paragraphs.map((p) => p.text)).toEqual(["a", "b", "c"]);
  });
});

describe("paginate on a 792-point page", () => {
  it.each([
    {
      name: "700 + 40 > 732 moves to the first continuation page at 50, the next follows at 110",
      specs: [{ y: 100, newH: 20 }, { y: 700, newH: 40 }, { y: 760, newH: 20 }],
      expected: [[0, 100], [1, 50], [1, 110]],
      pages: 1,
    },
    {
      name: "ending exactly at 732 stays",
      specs: [{ y: 692, newH: 40 }],
      expected: [[0, 692]],
      pages: 0,
    },
    {
      name: "with two continuation pages used, what still does not fit is not drawn",
      specs: [{ y: 100, newH: 600 }, { y: 700, newH: 600 }, { y: 1300, newH: 600 }, { y: 1900, newH: 600 }, { y: 1950, newH: 10 }],
      expected: [[0, 100], [1, 50], [2, 50], [-1, 1900], [2, 700]],
      pages: 2,
    },
    {
      name: "a paragraph taller than the usable height is placed at 50 all the same",
      specs: [{ y: 10, newH: 900 }],
      expected: [[1, 50]],
      pages: 1,
    },
  ])("$name", ({ specs, expected, pages }) => {
    const paragraphs = placed(specs);
    expect(paginate(paragraphs, 792, 3)).toBe(pages);
    expect(paragraphs.map((p) => [p.pageIndex, p.finalY])).toEqual(expected);
  });

  it("with one page per source page, what overflows is not drawn", () => {
    const paragraphs = placed([{ y: 700, newH: 40 }]);
    expect(paginate(paragraphs, 792, 1)).toBe(0);
    expect(paragraphs[0]!.pageIndex).toBe(-1);
  });
});

describe("white-outs and lines", () => {
  it.each([
    [20, { x: 7, top: 96, width: 106, height: 28 }],
    [10, { x: 7, top: 97, width: 106, height: 16 }],
  ])("height %d is whited out on the source page from max(3, 0.2 h) above to below", (h, rect) => {
    const [p] = placed([{ y: 100, h, newH: 14 }]);
    expect(sourceWhiteout({ ...p!, origX: 10 })).toEqual(rect);
  });

  it("is whited out 3 around at its drawn place", () => {
    const [p] = placed([{ y: 100, h: 20, newH: 38 }]);
    expect(drawnWhiteout({ ...p!, origX: 10, finalY: 50 })).toEqual({ x: 7, top: 47, width: 106, height: 44 });
  });

  it.each([
    [0, 10, 50 + 10 - 2.2],
    [2, 10, 50 + 24 + 10 - 2.2],
    [1, 20, 50 + 24 + 20 - 4.4],
  ])("line %d at size %d has its baseline at %d from the top", (line, fontSize, baseline) => {
    const [p] = placed([{ y: 100, newH: 10 }]);
    expect(baselineOf({ ...p!, finalY: 50, fontSize }, line)).toBeCloseTo(baseline, 9);
  });

  it.each([
    [4, 0.5],
    [20, 1.2],
  ])("underline at size %d is %d thick", (size, thickness) => {
    expect(underlineThickness(size)).toBeCloseTo(thickness, 9);
  });

  it("names the source page in the continuation header", () => {
    expect(continuationHeader(2, 1, 1)).toBe("— Page 2 continued (1/1) —");
  });
});

describe("placeStrips", () => {
  const strip = (yTop: number, yBottom: number): GraphicStrip => ({ yTop, yBottom, pngBytes: new Uint8Array(), pngWidth: 1, pngHeight: 1 });

  it("follows the first placed paragraph ending below the strip's top, keeping its distance", () => {
    const paragraphs = placed([{ y: 100, h: 20, newH: 20 }, { y: 400, h: 20, newH: 20 }, { y: 600, h: 20, newH: 20 }]);
    paragraphs[1]!.pageIndex = -1;
    paragraphs[2]!.pageIndex = 1;
    paragraphs[2]!.finalY = 50;
    expect(placeStrips([strip(0, 90), strip(130, 390), strip(700, 792)], paragraphs).map((s) => [s.pageIndex, s.finalY])).toEqual([
      [0, 0],
      [1, -420],
      [0, 700],
    ]);
  });
});
