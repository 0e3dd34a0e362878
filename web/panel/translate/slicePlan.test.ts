import { describe, expect, it } from "vitest";
import { planSlices } from "./slicePlan";

describe("planSlices", () => {
  it.each([
    [1, [[0, 1]]],
    [3000, [[0, 3000]]],
    [3001, [[0, 3001], [3000, 1]]],
    [3100, [[0, 3100], [3000, 100]]],
    [3101, [[0, 3100], [3000, 101]]],
    [6000, [[0, 3100], [3000, 3000]]],
    [6001, [[0, 3100], [3000, 3001], [6000, 1]]],
    [9000, [[0, 3100], [3000, 3100], [6000, 3000]]],
    [3508, [[0, 3100], [3000, 508]]],
  ])("an image %i rows tall", (height, expected) => {
    expect(planSlices(height).map((s) => [s.yOffset, s.rows])).toEqual(expected);
  });

  it("gives ceil(h / 3000) slices that cover every row", () => {
    for (const height of [2999, 3000, 3001, 5999, 6000, 12345, 30001]) {
      const slices = planSlices(height);
      expect(slices).toHaveLength(Math.ceil(height / 3000));
      const last = slices[slices.length - 1]!;
      expect(last.yOffset + last.rows).toBe(height);
      for (const s of slices) expect(s.rows).toBeLessThanOrEqual(3100);
    }
  });

  it("has nothing to cut in an image without rows", () => {
    expect(planSlices(0)).toEqual([]);
    expect(planSlices(Number.NaN)).toEqual([]);
  });
});
