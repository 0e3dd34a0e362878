import { describe, expect, it } from "vitest";
import {
  applyPatch,
  deselectAll,
  dragPatch,
  selectItem,
  withoutItem,
  withoutSelected,
  type BoxRect,
  type DragKind,
  type ItemPatch,
} from "./patchRules";
import { item, selectedIds } from "./testing/items";

const box: BoxRect = { x: 100, y: 200, w: 100, h: 50 };

/** The box after a patch, as a rectangle. */
const after = (patch: ItemPatch): BoxRect => ({ ...box, ...patch });
const right = (r: BoxRect) => r.x + r.w;
const bottom = (r: BoxRect) => r.y + r.h;

describe("drag patches", () => {
  // Every handle, dragged so that it grows the box by 10 along each axis it moves.
  it.each<[DragKind, number, number, BoxRect]>([
    ["move", 20, -5, { x: 120, y: 195, w: 100, h: 50 }],
    ["nw", -10, -10, { x: 90, y: 190, w: 110, h: 60 }],
    ["ne", 10, -10, { x: 100, y: 190, w: 110, h: 60 }],
    ["sw", -10, 10, { x: 90, y: 200, w: 110, h: 60 }],
    ["se", 10, 10, { x: 100, y: 200, w: 110, h: 60 }],
    ["n", 7, -10, { x: 100, y: 190, w: 100, h: 60 }],
    ["s", 7, 10, { x: 100, y: 200, w: 100, h: 60 }],
    ["w", -10, 7, { x: 90, y: 200, w: 110, h: 50 }],
    ["e", 10, 7, { x: 100, y: 200, w: 110, h: 50 }],
  ])("%s by (%d, %d)", (kind, dx, dy, expected) => {
    expect(after(dragPatch(kind, box, dx, dy))).toEqual(expected);
  });

  it("stops every handle at 10 with the opposite edges fixed", () => {
    // the west handle of a 100-wide box dragged 95 to the right
    const west = after(dragPatch("w", box, 95, 0));
    expect(west.w).toBe(10);
    expect(right(west)).toBe(right(box));
    for (const kind of ["nw", "ne", "sw", "se"] as const) {
      const shrunk = after(dragPatch(kind, box, kind.includes("w") ? 500 : -500, kind.includes("n") ? 500 : -500));
      expect([shrunk.w, shrunk.h]).toEqual([10, 10]);
      if (kind.includes("w")) expect(right(shrunk)).toBe(right(box));
      else expect(shrunk.x).toBe(box.x);
      if (kind.includes("n")) expect(bottom(shrunk)).toBe(bottom(box));
      else expect(shrunk.y).toBe(box.y);
    }
  });
});

describe("group rules", () => {
  const three = () => [
    item("a", { x: 10, y: 10, w: 100, h: 40, selected: true }),
    item("b", { x: 200, y: 50, w: 40, h: 30, selected: true }),
    item("c", { x: 300, y: 90, w: 60, h: 20, selected: true }),
    item("d", { x: 400, y: 90 }),
  ];

  it("moves every selected box by the same change, leaving the others", () => {
    const moved = applyPatch(three(), "a", { x: 30, y: 5 });
    expect(moved.map(({ x, y }) => [x, y])).toEqual([[30, 5], [220, 45], [320, 85], [400, 90]]);
    // the next patch of the same drag moves by the change since the previous one
    const again = applyPatch(moved, "a", { x: 31, y: 5 });
    expect(again[1]!.x).toBe(221);
    expect(again[3]).toBe(moved[3]);
  });

  it("scales the other selected boxes by the patched box's change, whole and at least 10", () => {
    const resized = applyPatch(three(), "a", { w: 150 });
    expect(resized.map(({ w, h }) => [w, h])).toEqual([[150, 40], [60, 30], [90, 20], [100, 40]]);
    expect(resized.map(({ x, y }) => [x, y])).toEqual(three().map(({ x, y }) => [x, y]));
    const shrunk = applyPatch(three(), "a", { x: 10, y: 10, w: 10, h: 10 });
    expect(shrunk.map(({ w, h }) => [w, h])).toEqual([[10, 10], [10, 10], [10, 10], [100, 40]]);
    // a third: 40 × 1/3 = 13.33 → 13
    expect(applyPatch(three(), "c", { w: 20 })[1]!.w).toBe(13);
  });

  it("applies text, font size and visibility to the patched box alone", () => {
    for (const patch of [{ text: "hi" }, { fontSize: 20 }, { visible: false }]) {
      const out = applyPatch(three(), "a", patch);
      expect(out[0]).toMatchObject(patch);
      expect(out.slice(1)).toEqual(three().slice(1));
    }
  });

  it("applies a patch to the box alone when it is not selected, or the only one selected", () => {
    const lone = [item("a", { selected: true }), item("b")];
    expect(applyPatch(lone, "a", { x: 5 })[1]).toBe(lone[1]);
    const unselected = three().map((entry) => (entry.id === "a" ? { ...entry, selected: false } : entry));
    const out = applyPatch(unselected, "a", { x: 50, w: 200 });
    expect(out[0]).toMatchObject({ x: 50, w: 200 });
    expect(out.slice(1)).toEqual(unselected.slice(1));
  });

  it("gives back the same list when nothing changes", () => {
    const list = three();
    expect(applyPatch(list, "a", { x: 10, y: 10 })).toBe(list);
    expect(applyPatch(list, "gone", { x: 1 })).toBe(list);
    expect(withoutItem(list, "gone")).toBe(list);
    const none = [item("a"), item("b")];
    expect(deselectAll(none)).toBe(none);
    expect(withoutSelected(none)).toBe(none);
  });
});

describe("box selection", () => {
  const ids = (list: ReturnType<typeof item>[]) => selectedIds(list);
  it.each<[string, string[], string, boolean, string[]]>([
    ["plain click on an unselected box", [], "b", false, ["b"]],
    ["plain click on the only selected box", ["b"], "b", false, []],
    ["plain click on one of a group of three", ["a", "b", "c"], "b", false, []],
    ["plain click on a box outside the group", ["a", "b"], "c", false, ["c"]],
    ["additive click adds", ["a"], "c", true, ["a", "c"]],
    ["additive click takes one out", ["a", "b", "c"], "b", true, ["a", "c"]],
  ])("%s", (_, before, id, additive, expected) => {
    const list = ["a", "b", "c"].map((k) => item(k, { selected: before.includes(k) }));
    expect(ids(selectItem(list, id, additive))).toEqual(expected);
  });

  it("selects and deselects again on the two clicks of a double-click", () => {
    const list = [item("a"), item("b")];
    expect(ids(selectItem(selectItem(list, "a", false), "a", false))).toEqual([]);
  });
});
