import { describe, expect, it } from "vitest";
import { estimatedWidth, safeWidthOf, wrapByChar, wrapText, type MeasuringFont } from "./wrap";

/** Every code point 5 points wide at size 10. */
const monospace: MeasuringFont = { widthOfTextAtSize: (text, size) => Array.from(text).length * size * 0.5 };
/** A font that can measure Latin only, as a standard PDF font. */
const latinOnly: MeasuringFont = {
  widthOfTextAtSize(text, size) {
    if (/[^\u0000-\u00ff]/u.test(text)) throw new Error("cannot encode");
    return text.length * size * 0.5;
  },
};

describe("wrapText", () => {
  it.each([
    ["two words that do not fit together break between them, no blank at either end", "abcdefgh ijklmnop", 50, ["abcdefgh", "ijklmnop"]],
    ["a word too wide for its box breaks between characters", "abcdefghijklmnop", 50, ["abcdefghij", "klmnop"]],
    ["words fill a line while they fit", "ab cd ef gh", 50, ["ab cd ef", "gh"]],
    ["runs of whitespace between lines go", "ab    cd", 20, ["ab", "cd"]],
    ["leading and trailing whitespace goes", "   ab cd   ", 100, ["ab cd"]],
    ["a single character wider than the box still makes its own line", "abc", 2, ["a", "b", "c"]],
    ["a long word after a short one starts its own line before breaking", "ab cdefghijklmn", 50, ["ab", "cdefghijkl", "mn"]],
  ])("%s", (_name, text, width, lines) => {
    expect(wrapText(text, width, 10, monospace)).toEqual(lines);
  });

  it("breaks by whole code points, never inside a surrogate pair", () => {
    const lines = wrapByChar("😀😀😀😀😀", 10, 10, monospace);
    expect(lines).toEqual(["😀😀", "😀😀", "😀"]);
  });

  it("measures text the font cannot encode by characters × size × 0.55", () => {
    expect(safeWidthOf(latinOnly, "한국어", 10)).toBeCloseTo(16.5, 9);
    expect(safeWidthOf(latinOnly, "abc", 10)).toBe(15);
    expect(estimatedWidth("😀a", 10)).toBeCloseTo(11, 9);
    // 5.5 points a character: 9 of them fit in 50 points.
    expect(wrapText("가나다라마바사아자차카", 50, 10, latinOnly)).toEqual(["가나다라마바사아자", "차카"]);
  });

  it("wraps a 10,000-character word into lines of the box width", () => {
    const lines = wrapText("가".repeat(10_000), 100, 10, monospace);
    expect(lines).toHaveLength(500);
    expect(lines.every((line) => line.length === 20)).toBe(true);
  });
});
