import { describe, expect, it } from "vitest";
import { readSearchSubType, regionCountText, searchFooter, secondsOneDecimal, storeSearchSubType, SEARCH_SUBTYPE_KEY } from "./searchTexts";
import { regionScale, searchRegions } from "./regionUnits";
import { memoryStorage } from "../../testing/memoryStorage";
import type { MarkedRegion } from "../../document/viewer/regionsSlice";

describe("search texts", () => {
  it.each([
    ["KO", 0, "0개"],
    ["KO", 1, "1개"],
    ["KO", 12, "12개"],
    ["EN", 0, "0 regions"],
    ["EN", 1, "1 region"],
    ["EN", 2, "2 regions"],
    ["JP", 1, "1 個"],
    ["JP", 3, "3 個"],
  ] as const)("%s region count %i reads %j", (lang, n, text) => {
    expect(regionCountText(lang, n)).toBe(text);
  });

  it.each([
    ["KO", "3.2", 2, "*3.2초 · 웹 검색 2회*"],
    ["KO", "0.0", 0, "*0.0초*"],
    ["EN", "12.5", 1, "*12.5s · 1 web searches*"],
    ["EN", "1.0", 0, "*1.0s*"],
    ["JP", "4.1", 3, "*4.1秒 · ウェブ検索 3 回*"],
    ["JP", "4.1", 0, "*4.1秒*"],
  ] as const)("%s footer of %s s and %i searches", (lang, seconds, n, text) => {
    expect(searchFooter(lang, seconds, n)).toBe(text);
  });

  it.each([
    [0, "0.0"],
    [49, "0.0"],
    [1234, "1.2"],
    [1250, "1.3"],
    [60000, "60.0"],
  ])("%i ms is %s s", (ms, text) => {
    expect(secondsOneDecimal(ms)).toBe(text);
  });
});

describe("search kind storage", () => {
  it.each([
    [undefined, "normal"],
    ["normal", "normal"],
    ["advanced", "advanced"],
    ["reason", "advanced"],
    ["Advanced", "normal"],
    ["", "normal"],
  ])("stored %j opens as %s", (stored, kind) => {
    const storage = memoryStorage(stored === undefined ? {} : { [SEARCH_SUBTYPE_KEY]: stored });
    expect(readSearchSubType(storage)).toBe(kind);
  });

  it("stores the chosen kind, and a storage that throws is survived", () => {
    const storage = memoryStorage({ [SEARCH_SUBTYPE_KEY]: "reason" });
    storeSearchSubType(storage, "normal");
    expect(storage.data.get(SEARCH_SUBTYPE_KEY)).toBe("normal");
    const broken = { getItem: () => { throw new Error("denied"); }, setItem: () => { throw new Error("denied"); } };
    expect(readSearchSubType(broken)).toBe("normal");
    expect(() => storeSearchSubType(broken, "advanced")).not.toThrow();
  });
});

describe("region units", () => {
  const regions: MarkedRegion[] = [
    { id: "r1", kind: "rect", x: 10, y: 20, w: 30, h: 40 },
    { id: "r2", kind: "pen", x: 1.5, y: 2.5, w: 3, h: 4, points: [1.5, 2.5, 4.5, 6.5] },
  ];

  it.each([
    ["image-page", 2, 1],
    ["pdf-page", 1, 2],
    ["live-capture", 1.5, 1.5],
    ["live-capture", 0, 1],
    ["live-capture", Number.NaN, 1],
  ] as const)("%s at device ratio %s scales by %s", (source, dpr, scale) => {
    expect(regionScale(source, dpr)).toBe(scale);
  });

  it("sends x, y, w, h and kind in list order, scaled", () => {
    expect(searchRegions(regions, 2)).toEqual([
      { x: 20, y: 40, w: 60, h: 80, kind: "rect" },
      { x: 3, y: 5, w: 6, h: 8, kind: "pen" },
    ]);
    expect(searchRegions([], 2)).toEqual([]);
  });
});
