import { describe, expect, it } from "vitest";
import { LANGS, langOptionLabel, limitSource, swapped, SOURCE_LIMIT } from "./languages";

describe("translator languages", () => {
  it("has sixteen distinct codes, EN among them, sent as written", () => {
    const codes = LANGS.map((l) => l.code);
    expect(new Set(codes).size).toBe(16);
    expect(codes.slice(0, 5)).toEqual(["KO", "EN", "JP", "ZH_CN", "ZH_TW"]);
    expect(codes).toContain("ID");
  });

  it.each([
    ["KO", "한국어 (한국어)"],
    ["EN", "Korean (한국어)"],
    ["JP", "韓国語 (한국어)"],
  ] as const)("the first option in %s reads %j", (ui, label) => {
    expect(langOptionLabel(LANGS[0]!, ui)).toBe(label);
  });
});

describe("translator input rules", () => {
  it.each([
    ["", 0],
    ["a".repeat(SOURCE_LIMIT), SOURCE_LIMIT],
    ["a".repeat(SOURCE_LIMIT + 1), SOURCE_LIMIT],
    ["가".repeat(12000), SOURCE_LIMIT],
  ])("an input of %#: keeps %i code units", (text, length) => {
    const kept = limitSource(text);
    expect(kept.length).toBe(length);
    expect(text.startsWith(kept)).toBe(true);
  });

  it("counts UTF-16 code units: a character outside the BMP counts twice", () => {
    const emoji = "😀".repeat(3000);
    expect(limitSource(emoji).length).toBe(SOURCE_LIMIT);
  });

  it("swap moves the result into the input and clears result, warning and error", () => {
    const before = { source: "hello", translated: "안녕", truncated: true, error: null, targetLang: "KO" };
    expect(swapped(before)).toEqual({ source: "안녕", translated: "", truncated: false, error: null, targetLang: "KO" });
  });

  it("swap without a result (after a failure) changes nothing", () => {
    const failed = { source: "hello", translated: "", truncated: true, error: "boom", targetLang: "KO" };
    expect(swapped(failed)).toBe(failed);
  });

  it("a swapped result longer than the limit is kept to the limit", () => {
    const long = { source: "x", translated: "b".repeat(SOURCE_LIMIT + 10), truncated: false, error: null };
    expect(swapped(long).source.length).toBe(SOURCE_LIMIT);
  });
});
