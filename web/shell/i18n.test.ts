import { describe, expect, it } from "vitest";
import { DICTS, EN, JP, KO, localize, makeT } from "./i18n";

describe("dictionaries", () => {
  it("all three carry the same 49 keys and no blank text except English search_count", () => {
    const keys = Object.keys(KO).sort();
    expect(keys).toHaveLength(49);
    expect(Object.keys(EN).sort()).toEqual(keys);
    expect(Object.keys(JP).sort()).toEqual(keys);
    const blanks = Object.entries(DICTS).flatMap(([code, dict]) =>
      Object.entries(dict)
        .filter(([, text]) => text.trim() === "")
        .map(([key]) => `${code}.${key}`),
    );
    expect(blanks).toEqual(["EN.search_count"]);
  });

  it("the help texts have three lines each", () => {
    for (const dict of [KO, EN, JP]) expect(dict.translate_target_help.split("\n")).toHaveLength(3);
    expect(EN.translate_target_help).toContain('pick "한국어".');
  });
});

describe("makeT", () => {
  it.each([
    ["KO", "settings", "설정"],
    ["EN", "settings", "Settings"],
    ["JP", "settings", "設定"],
    ["EN", "search_count", ""],
    ["JP", "no_such_key", "no_such_key"],
    ["KO", "no_such_key", "no_such_key"],
    ["EN", "toString", "toString"],
    ["jp", "settings", "settings"],
  ])("%s / %s gives %j", (lang, key, text) => {
    expect(makeT(lang)(key)).toBe(text);
  });
});

describe("localize", () => {
  it.each([
    ["KO", "가", "a", "あ", "가"],
    ["EN", "가", "a", "あ", "a"],
    ["JP", "가", "a", "あ", "あ"],
    ["JP", "가", "a", undefined, "a"],
    ["JP", "가", "a", "", ""],
    ["en", "가", "a", "あ", "가"],
    ["", "가", "a", "あ", "가"],
  ])("%j picks from (%s, %s, %s)", (lang, ko, en, jp, expected) => {
    expect(localize(lang, ko, en, jp)).toBe(expected);
  });
});
