// The direct glyph mapping against fontkit's own layout, on Debian's fonts.
import { describe, expect, it } from "vitest";
import fontkit from "@pdf-lib/fontkit";
import { readFileSync } from "node:fs";
import { isDirectText, useDirectLayout } from "./fastLayout";
import { SYSTEM_FONTS } from "./testing/fontServer";

type Font = Parameters<typeof useDirectLayout>[0] & { layout(text: string): { glyphs: { id: number; advanceWidth: number }[] } };

function both(path: string) {
  const plain = fontkit.create(readFileSync(path)) as unknown as Font;
  const direct = fontkit.create(readFileSync(path)) as unknown as Font;
  useDirectLayout(direct);
  return { plain, direct };
}

const fonts = { korean: both(SYSTEM_FONTS.korean), japanese: both(SYSTEM_FONTS.japanese), latin: both(SYSTEM_FONTS.latin) };

/** Every code point the direct mapping takes (as one-character texts), per range. */
function directCodePoints(): number[] {
  const out: number[] = [];
  for (let cp = 0; cp < 0x10000; cp += 1) if ((cp < 0xd800 || cp > 0xdfff) && isDirectText(String.fromCharCode(cp))) out.push(cp);
  return out;
}

describe("useDirectLayout", () => {
  // The direct mapping stands in for fontkit's layout: wherever it answers, it must give the glyphs
  // fontkit gives, one character at a time and next to any printable ASCII character.
  it.each(["korean", "japanese", "latin"] as const)("agrees with the %s font's own layout on every character it takes", (name) => {
    const { plain, direct } = fonts[name];
    const glyphs = (font: Font, text: string) => font.layout(text).glyphs.map((g) => `${g.id}:${g.advanceWidth}`).join(" ");
    const differing: string[] = [];
    const codePoints = directCodePoints();
    expect(codePoints.length).toBeGreaterThan(30_000); // the sweep covers the ranges, not a few characters
    for (const cp of codePoints) {
      const text = String.fromCharCode(cp);
      if (glyphs(direct, text) !== glyphs(plain, text)) differing.push(`U+${cp.toString(16).padStart(4, "0")}`);
    }
    for (let a = 0x20; a < 0x7f; a += 1) {
      for (let b = 0x20; b < 0x7f; b += 1) {
        const text = String.fromCharCode(a, b);
        if (isDirectText(text) && glyphs(direct, text) !== glyphs(plain, text)) differing.push(JSON.stringify(text));
      }
    }
    expect(differing).toEqual([]);
  }, 120_000);


  it.each([
    ["korean", "번역된 한국어 문장입니다, 숫자 123과 (괄호) “따옴표”!"],
    ["japanese", "翻訳された日本語の文です。カタカナ、ひらがな・全角！ＡＢＣ"],
    ["latin", "Plain text: office, fluffy affine; naïve café — 42 % “quoted”"],
    ["latin", "Ligatures fi fl ff and kerning AV To Ty"],
    ["korean", "자모 ᄒᆞᆫ 조합과 😀 이모지"],
    ["latin", "e\u0301 combining and \u200dzero-width joiner"],
    ["japanese", "か\u3099 と ハ\u309a の合成"],
    ["korean", "가\u200B나\u00AD다\u2060라"],
    ["latin", "marks\u200E \u200F \u202A\u202B\u202C\u202D\u202E and isolates \u2066\u2067\u2068\u2069\u2061"],
  ] as const)("gives the %s font's own glyphs and widths for %s", (name, text) => {
    const { plain, direct } = fonts[name];
    const ids = (font: Font) => font.layout(text).glyphs.map((g) => [g.id, g.advanceWidth]);
    expect(ids(direct)).toEqual(ids(plain));
  });

  it.each([
    ["번역된 문장 123", true],
    ["漢字とカナ。", true],
    ["office", false],
    ["of it", true],
    ["😀", false],
    ["a\u0301", false],
    ["\u200d", false],
    ["か\u3099", false],
    ["soft\u00adhyphen", false],
    ["zero\u200bwidth", false],
    ["\u200e", false],
    ["\u202a", false],
    ["\u2060", false],
    ["em\u2014dash \u2026", true],
  ])("treats %s as direct: %s", (text, direct) => {
    expect(isDirectText(text)).toBe(direct);
  });
});
