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

describe("useDirectLayout", () => {
  it.each([
    ["korean", "번역된 한국어 문장입니다, 숫자 123과 (괄호) “따옴표”!"],
    ["japanese", "翻訳された日本語の文です。カタカナ、ひらがな・全角！ＡＢＣ"],
    ["latin", "Plain text: office, fluffy affine; naïve café — 42 % “quoted”"],
    ["latin", "Ligatures fi fl ff and kerning AV To Ty"],
    ["korean", "자모 ᄒᆞᆫ 조합과 😀 이모지"],
    ["latin", "e\u0301 combining and \u200dzero-width joiner"],
    ["japanese", "か\u3099 と ハ\u309a の合成"],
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
  ])("treats %s as direct: %s", (text, direct) => {
    expect(isDirectText(text)).toBe(direct);
  });
});
