import { describe, expect, it } from "vitest";
import { rangeEnd, rangeSummary } from "./setupRange";

describe("translate-setup range", () => {
  it.each<[string | number, number, number]>([
    ["", 10, 1],
    ["0", 10, 1],
    [0, 10, 1],
    ["abc", 10, 1],
    ["-3", 10, 1],
    ["4", 10, 4],
    ["12", 10, 10],
    ["3", 0, 1], // the file is gone: max counts as 1
  ])("entry %j with max %d is %d", (entry, max, value) => {
    expect(rangeEnd(entry, max)).toBe(value);
  });

  it.each([
    [5, 3, false, -1, 1],
    [1, 1, true, 1, 1],
    [1, 9, true, 9, 2],
    [1, 60, true, 60, 7],
    [3, 3, true, 1, 1],
  ])("from %d to %d", (from, to, canStart, count, minutes) => {
    expect(rangeSummary(from, to, true)).toEqual({ count, minutes, canStart });
  });

  it("cannot start when the chosen file no longer exists", () => {
    expect(rangeSummary(1, 2, false).canStart).toBe(false);
  });
});
