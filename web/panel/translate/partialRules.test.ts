import { describe, expect, it } from "vitest";
import { newRetranslateArea, partialResultMessage, regionsOfAreas } from "./partialRules";
import { runTexts } from "./translateTexts";

describe("newRetranslateArea", () => {
  it.each([
    [{ x: 1, y: 2, w: 5, h: 5 }, true],
    [{ x: 1, y: 2, w: 4.9, h: 50 }, false],
    [{ x: 1, y: 2, w: 50, h: 4 }, false],
    [{ x: 1, y: 2, w: Number.NaN, h: 50 }, false],
  ])("%j kept: %s", (rect, kept) => {
    const area = newRetranslateArea(rect, 1700000000000);
    expect(area !== null).toBe(kept);
    if (area) {
      expect(area).toMatchObject(rect);
      expect(area.id).toMatch(/^area-1700000000000-[0-9a-z]{6}$/);
    }
  });
});

describe("regionsOfAreas", () => {
  const areas = [
    { id: "area-1", x: 10, y: 20, w: 30, h: 40 },
    { id: "area-2", x: 0.5, y: 1, w: 5, h: 6 },
  ];
  it("doubles the areas of a PDF page and keeps their order", () => {
    expect(regionsOfAreas(areas, 2)).toEqual([
      { x: 20, y: 40, w: 60, h: 80 },
      { x: 1, y: 2, w: 10, h: 12 },
    ]);
  });
  it("sends an image page's areas as they are, without their ids", () => {
    expect(regionsOfAreas(areas, 1)).toEqual(areas.map(({ id: _id, ...rect }) => rect));
  });
});

describe("partialResultMessage", () => {
  const ko = runTexts("KO");
  it.each([
    [{ succeeded: 2, failed: 0, warnings: [] }, 3, "✅ 영역 2개 재번역 → 3개 박스 추가"],
    [{ succeeded: 1, failed: 1, warnings: ["region 2 실패: x"] }, 4, "✅ 영역 1개 재번역 → 4개 박스 추가, 1개 실패\nregion 2 실패: x"],
    [{ succeeded: 2, failed: 0, warnings: ["region 1: partial"] }, 2, "✅ 영역 2개 재번역 → 2개 박스 추가\nregion 1: partial"],
  ])("%j with %i boxes", (answer, added, expected) => expect(partialResultMessage(ko, answer, added)).toEqual({ ok: true, message: expected }));

  it.each([
    [{ succeeded: 0, failed: 5, warnings: ["w1", "w2", "w3", "w4", "w5"] }, "❌ 재번역된 영역 없음, 5개 실패\nw1\nw2\nw3"],
    [{ succeeded: 0, failed: 0, warnings: [] }, "❌ 재번역된 영역 없음"],
  ])("%j is no success", (answer, expected) => expect(partialResultMessage(ko, answer, 0)).toEqual({ ok: false, message: expected }));

  it("speaks the interface language", () => {
    const answer = { succeeded: 1, failed: 2, warnings: [] };
    expect(partialResultMessage(runTexts("EN"), answer, 1).message).toBe("✅ Retranslated 1 area(s) → 1 boxes added, 2 failed");
    expect(partialResultMessage(runTexts("JP"), answer, 1).message).toBe("✅ 1 個の領域を再翻訳 → 1 個のボックスを追加, 2 失敗");
    const none = { succeeded: 0, failed: 2, warnings: [] };
    expect(partialResultMessage(runTexts("EN"), none, 0).message).toBe("❌ No area retranslated, 2 failed");
    expect(partialResultMessage(runTexts("JP"), none, 0).message).toBe("❌ 再翻訳された領域なし, 2 失敗");
  });
});
