import { describe, expect, it } from "vitest";
import { batchEstimateMinutes, batchFieldValue, batchRange } from "./batchRules";

describe("batchRange", () => {
  it.each([
    [3, 2, 5, { ok: false }],
    [0, 5, 3, { ok: true, from: 1, to: 3, total: 3 }],
    [1, 1, 1, { ok: true, from: 1, to: 1, total: 1 }],
    [2, 4, 10, { ok: true, from: 2, to: 4, total: 3 }],
    [-4, 0, 3, { ok: false }], // nothing is left after the cut
    [5, 7, 3, { ok: false }], // wholly past the end of the file
    [Number.NaN, 2, 3, { ok: false }],
  ])("from %d to %d over %d pages", (from, to, count, expected) => {
    expect(batchRange(from, to, count)).toEqual(expected);
  });
});

describe("batchEstimateMinutes", () => {
  it.each([
    [1, 1],
    [8, 1],
    [9, 2],
    [10, 2],
    [17, 2],
    [18, 3],
    [50, 6],
  ])("%i pages → %i minutes", (count, minutes) => expect(batchEstimateMinutes(count)).toBe(minutes));
});

describe("batchFieldValue", () => {
  it.each([
    ["3", 5, 3],
    ["0", 5, 1],
    ["", 5, 1],
    ["abc", 5, 1],
    ["-2", 5, 1],
    ["9", 5, 5],
    ["2.7", 5, 2],
    [4, 5, 4],
    [0, 5, 1],
  ] as const)("%j in a file of %i pages → %i", (raw, count, expected) => expect(batchFieldValue(raw, count)).toBe(expected));
});
