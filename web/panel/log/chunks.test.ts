import { describe, expect, it } from "vitest";
import { createChunker } from "./chunks";

const items = (n: number, tag = "") => Array.from({ length: n }, (_, i) => ({ id: `${tag}${i}` }));

describe("runs of a log list", () => {
  it.each([
    [0, []],
    [1, [1]],
    [3, [3]],
    [4, [3, 1]],
    [9, [3, 3, 3]],
  ])("%d entries in runs of 3 have the lengths %j, in order", (n, lengths) => {
    const list = items(n);
    const runs = createChunker<{ id: string }>(3)(list);
    expect(runs.map((r) => r.length)).toEqual(lengths);
    expect(runs.flat()).toEqual(list);
  });

  it("an append keeps every full run and gives a new last run only", () => {
    const cut = createChunker<{ id: string }>(3);
    const list = items(7);
    const before = cut(list);
    const after = cut([...list, { id: "new" }]);
    expect(after[0]).toBe(before[0]);
    expect(after[1]).toBe(before[1]);
    expect(after[2]).not.toBe(before[2]);
    expect(after[2]!.map((e) => e.id)).toEqual(["6", "new"]);
  });

  it("the same list, or an equal one, answers the same runs", () => {
    const cut = createChunker<{ id: string }>(3);
    const list = items(5);
    const first = cut(list);
    expect(cut(list)).toBe(first);
    expect(cut([...list])).toBe(first);
  });

  it("a removal keeps the runs before it and re-cuts the ones after", () => {
    const cut = createChunker<{ id: string }>(3);
    const list = items(8);
    const before = cut(list);
    const after = cut(list.filter((e) => e.id !== "4"));
    expect(after[0]).toBe(before[0]);
    expect(after.map((r) => r.map((e) => e.id))).toEqual([["0", "1", "2"], ["3", "5", "6"], ["7"]]);
  });

  it("a shorter list drops the runs past its end", () => {
    const cut = createChunker<{ id: string }>(3);
    const list = items(7);
    cut(list);
    expect(cut(list.slice(0, 2)).map((r) => r.length)).toEqual([2]);
  });
});
