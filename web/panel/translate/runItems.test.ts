import { describe, expect, it } from "vitest";
import {
  fallbackFontSize,
  itemsFromBoxes,
  itemsFromPatches,
  itemsFromRegionPatches,
  randomBase36,
  roundHalfUp,
  type CloudPatch,
} from "./runItems";

const patch = (over: Partial<CloudPatch>): CloudPatch => ({
  text: "T", x: 0, y: 0, w: 10, h: 10, font_size: 0, original: "", align: null, line_count: null, ...over,
});

describe("roundHalfUp", () => {
  it.each([
    [2.5, 3],
    [-2.5, -2],
    [2.4999, 2],
    [11.5, 12],
    [-0.5, 0],
    [7, 7],
  ])("%f → %i", (value, expected) => expect(roundHalfUp(value)).toBe(expected));
});

describe("items of a translation run", () => {
  it.each([
    // scale, patch, item position and size, font size
    [1, { x: 5, y: 6, w: 70, h: 20, font_size: 0 }, [5, 6, 70, 20], 12],
    [1, { x: 5, y: 6, w: 70, h: 50, font_size: 0 }, [5, 6, 70, 50], 30],
    [1, { h: 25, font_size: 0 }, [0, 0, 10, 25], 15],
    [1, { h: 35, font_size: 0 }, [0, 0, 10, 35], 21],
    [1, { h: 24.17, font_size: 0 }, [0, 0, 10, 24.17], 15], // 14.502 rounds up, no higher
    [1, { h: 40, font_size: 17 }, [0, 0, 10, 40], 17],
    [2, { x: 200, y: 100, w: 80, h: 40, font_size: 16 }, [100, 50, 40, 20], 8],
    [2, { x: 200, y: 100, w: 80, h: 40, font_size: 15 }, [100, 50, 40, 20], 7.5],
    [2, { x: 0, y: 0, w: 80, h: 100, font_size: 0 }, [0, 0, 40, 50], 30], // from the item's height
  ] as const)("scale %i, patch %j", (scale, over, [x, y, w, h], fontSize) => {
    const [item] = itemsFromPatches([patch(over)], { scale, visible: true, epochMs: 1 });
    expect(item).toMatchObject({ x, y, w, h, fontSize });
  });

  it("places a patch whose numbers came as null (not finite) at 0, with the fallback font size", () => {
    const [item] = itemsFromPatches([patch({ x: null, y: 5, w: null, h: 20, font_size: null })], { scale: 1, visible: true, epochMs: 1 });
    expect(item).toMatchObject({ x: 0, y: 5, w: 0, h: 20, fontSize: 12 });
  });

  it("numbers the items after one clock reading, keeps the texts and takes visibility from the option", () => {
    const items = itemsFromPatches(
      [patch({ text: "안녕", original: "hello" }), patch({ text: "세계", original: "" }), patch({ text: "끝" })],
      { scale: 1, visible: false, epochMs: 1700000000123 },
    );
    expect(items.map((i) => i.id)).toEqual(["1700000000123-0", "1700000000123-1", "1700000000123-2"]);
    expect(items.map((i) => [i.original, i.translated, i.text])).toEqual([
      ["hello", "안녕", "안녕"],
      ["세계", "세계", "세계"],
      ["끝", "끝", "끝"],
    ]);
    expect(items.every((i) => i.visible === false && i.selected === false)).toBe(true);
  });
});

describe("items of a boxes-only run", () => {
  it.each([
    [1, { x: 4, y: 8, w: 30, h: 20 }, [4, 8, 30, 20], 12],
    [1, { x: 4, y: 8, w: 30, h: 50 }, [4, 8, 30, 50], 30],
    [2, { x: 200, y: 100, w: 80, h: 40 }, [100, 50, 40, 20], 12],
  ] as const)("scale %i, box %j", (scale, box, [x, y, w, h], fontSize) => {
    const [item] = itemsFromBoxes([box], { scale, epochMs: 5 });
    expect(item).toEqual({
      id: "5-0", x, y, w, h, fontSize, original: "", translated: "", text: "", visible: true, selected: false,
    });
  });
});

describe("items of a partial re-translation", () => {
  it.each([
    // scale, patch, item height, font size
    [2, { h: 60, font_size: 10 }, 30, 6],
    [2, { h: 60, font_size: 8 }, 30, 6],
    [2, { h: 60, font_size: 20 }, 30, 10],
    [2, { h: 60, font_size: 0 }, 30, 18],
    [1, { h: 20, font_size: 0 }, 20, 12],
    [1, { h: 20, font_size: 4 }, 20, 6],
  ] as const)("scale %i, patch %j", (scale, over, h, fontSize) => {
    const [item] = itemsFromRegionPatches([patch(over)], { scale, epochMs: 1 });
    expect(item).toMatchObject({ h, fontSize, visible: true, selected: false });
  });

  it("gives ids of the form ms-rt-index-four base-36 characters", () => {
    const items = itemsFromRegionPatches([patch({}), patch({})], { scale: 1, epochMs: 42 });
    for (const [i, item] of items.entries()) expect(item.id).toMatch(new RegExp(`^42-rt-${i}-[0-9a-z]{4}$`));
  });
});

describe("randomBase36", () => {
  it("always gives the count asked for, at the ends of the random range too", () => {
    for (const r of [0, 0.5, 0.999999, 1 - Number.EPSILON]) expect(randomBase36(6, () => r)).toHaveLength(6);
    expect(randomBase36(4, () => 0)).toBe("0000");
    expect(randomBase36(4, () => 1 - Number.EPSILON)).toBe("zzzz");
  });
});

describe("fallbackFontSize", () => {
  it("never goes below 12", () => expect([0, 1, 10, 19, 20.9].map(fallbackFontSize)).toEqual([12, 12, 12, 12, 13]));
});
