import { describe, expect, it } from "vitest";
import { dropPages, emptyHistory, HISTORY_LIMIT, recordChange, takeUndo, type History } from "./history";

type Step = { page: string; at: number; list: string };

/** Plays changes into a history: each step records the page's list before the change. */
function play(steps: Step[]) {
  let history: History<string> = emptyHistory();
  const lists: Record<string, string> = {};
  for (const { page, at, list } of steps) {
    history = recordChange(history, page, lists[page] ?? "", at);
    lists[page] = list;
  }
  return history;
}

describe("recording changes", () => {
  it.each<[string, Step[], Record<string, string[]>]>([
    ["two changes 300 ms apart: one entry", [{ page: "A", at: 1000, list: "a1" }, { page: "A", at: 1300, list: "a2" }], { A: [""] }],
    [
      "a third change 600 ms after the first push: a second entry",
      [{ page: "A", at: 1000, list: "a1" }, { page: "A", at: 1300, list: "a2" }, { page: "A", at: 1600, list: "a3" }],
      { A: ["", "a2"] },
    ],
    [
      "the window counts from the last push, not the last change",
      [0, 400, 800, 1200].map((at, i) => ({ page: "A", at, list: `a${i + 1}` })),
      { A: ["", "a2"] },
    ],
    ["exactly 500 ms after the push: a new entry", [{ page: "A", at: 0, list: "a1" }, { page: "A", at: 500, list: "a2" }], { A: ["", "a1"] }],
    [
      "a change on another page is never merged",
      [{ page: "A", at: 0, list: "a1" }, { page: "B", at: 100, list: "b1" }, { page: "A", at: 200, list: "a2" }],
      { A: ["", "a1"], B: [""] },
    ],
  ])("%s", (_, steps, stacks) => {
    expect(play(steps).stacks).toEqual(stacks);
  });

  it("keeps the last 30 earlier lists of 31 changes", () => {
    const steps = Array.from({ length: 31 }, (_, i) => ({ page: "A", at: i * 600, list: `a${i + 1}` }));
    const stack = play(steps).stacks.A!;
    expect(stack).toHaveLength(HISTORY_LIMIT);
    expect(stack[0]).toBe("a1");
    expect(stack[29]).toBe("a30");
  });
});

describe("undo", () => {
  it("restores the pushed lists newest first, then reports nothing", () => {
    let history = play(Array.from({ length: 31 }, (_, i) => ({ page: "A", at: i * 600, list: `a${i + 1}` })));
    const restored: string[] = [];
    for (let i = 0; i < 30; i++) {
      const undone = takeUndo(history, "A");
      expect(undone).not.toBeNull();
      history = undone!.history;
      restored.push(undone!.restored);
    }
    expect(restored[0]).toBe("a30");
    expect(restored[29]).toBe("a1"); // the list after the first change
    expect(takeUndo(history, "A")).toBeNull();
  });

  it("takes each page's own list and resets the last push, so the next change pushes", () => {
    const history = play([
      { page: "A", at: 0, list: "a1" },
      { page: "B", at: 10, list: "b1" },
      { page: "B", at: 20, list: "b2" },
    ]);
    const undone = takeUndo(history, "A")!;
    expect(undone.restored).toBe("");
    expect(undone.history.stacks.B).toEqual([""]);
    expect(undone.history.lastPush).toEqual({ pageId: null, at: 0 });
    expect(recordChange(undone.history, "B", "b2", 30).stacks.B).toEqual(["", "b2"]);
    expect(takeUndo(history, "C")).toBeNull();
  });
});

describe("dropping pages", () => {
  it("drops the named pages' stacks, or all with the last push", () => {
    const history = play([{ page: "A", at: 0, list: "a1" }, { page: "B", at: 10, list: "b1" }]);
    expect(dropPages(history, ["A"]).stacks).toEqual({ B: [""] });
    expect(dropPages(history, ["X"])).toBe(history);
    expect(dropPages(history, "all")).toEqual({ stacks: {}, lastPush: { pageId: null, at: 0 } });
  });
});
