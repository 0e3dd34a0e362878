import { describe, expect, it } from "vitest";
import type { PageItem } from "../model/records";
import {
  clickRow,
  fontFromText,
  growBoxes,
  rowOriginal,
  rowText,
  shiftFont,
  shiftItemFont,
  summarise,
  toggleSelectAll,
  toggleSelectedVisibility,
  widthFromText,
  type RowModifiers,
} from "./listRules";
import { item, selectedIds } from "./testing/items";

const plain: RowModifiers = { shift: false, ctrl: false };
const shift: RowModifiers = { shift: true, ctrl: false };
const ctrl: RowModifiers = { shift: false, ctrl: true };

const rows = () => ["r1", "r2", "r3", "r4", "r5", "r6"].map((id) => item(id));

/** Clicks the rows in turn from `start`, carrying the anchor along. */
function clicks(steps: [string, RowModifiers][], start: PageItem[] = rows(), anchor: string | null = null) {
  let items = start;
  for (const [id, mods] of steps) ({ items, anchor } = clickRow(items, id, mods, anchor));
  return { selected: selectedIds(items), anchor };
}

describe("row clicks", () => {
  it.each<[string, [string, RowModifiers][], string[], string | null]>([
    ["Shift from the anchor selects the range", [["r2", plain], ["r5", shift]], ["r2", "r3", "r4", "r5"], "r2"],
    ["a later Shift keeps the anchor", [["r2", plain], ["r5", shift], ["r1", shift]], ["r1", "r2"], "r2"],
    ["Shift with nothing selected and no anchor", [["r4", shift]], ["r4"], "r4"],
    ["Ctrl flips one and becomes the anchor", [["r2", plain], ["r4", ctrl]], ["r2", "r4"], "r4"],
    ["Ctrl takes one out", [["r2", plain], ["r4", ctrl], ["r2", ctrl]], ["r4"], "r2"],
    ["a plain click replaces the selection", [["r2", plain], ["r4", ctrl], ["r6", plain]], ["r6"], "r6"],
    ["a plain click on the only selected row unselects it", [["r3", plain], ["r3", plain]], [], "r3"],
    ["Shift after Ctrl ranges from the Ctrl row", [["r1", plain], ["r3", ctrl], ["r5", shift]], ["r3", "r4", "r5"], "r3"],
  ])("%s", (_, steps, selected, anchor) => {
    expect(clicks(steps)).toEqual({ selected, anchor });
  });

  it("takes the first selected item when the anchor's item is gone", () => {
    const start = rows().map((entry) => (entry.id === "r3" ? { ...entry, selected: true } : entry));
    expect(clicks([["r5", shift]], start, "deleted")).toEqual({ selected: ["r3", "r4", "r5"], anchor: "r3" });
  });
});

describe("bulk bar", () => {
  const sel = (over: Partial<PageItem>) => item("s", { selected: true, ...over });

  it.each<[string, (items: PageItem[]) => PageItem[], Partial<PageItem>, Partial<PageItem>]>([
    ["font +1 at 72 stays 72", (l) => shiftFont(l, 1), { fontSize: 72 }, { fontSize: 72 }],
    ["font −1 at 6 stays 6", (l) => shiftFont(l, -1), { fontSize: 6 }, { fontSize: 6 }],
    ["font field 100 gives 72", (l) => fontFromText(l, "100"), {}, { fontSize: 72 }],
    ["font field 3 gives 6", (l) => fontFromText(l, "3"), {}, { fontSize: 6 }],
    ["font field 1 gives 6 at once", (l) => fontFromText(l, "1"), {}, { fontSize: 6 }],
    ["font field that is not a number", (l) => fontFromText(l, "abc"), { fontSize: 20 }, { fontSize: 20 }],
    ["font field emptied", (l) => fontFromText(l, ""), { fontSize: 20 }, { fontSize: 20 }],
    ["box −1 on 10 × 10", (l) => growBoxes(l, -1), { x: 5, y: 5, w: 10, h: 10 }, { x: 5, y: 5, w: 10, h: 10 }],
    ["box −1 on 50 × 20", (l) => growBoxes(l, -1), { x: 5, y: 5, w: 50, h: 20 }, { x: 6, y: 6, w: 48, h: 18 }],
    ["box +1 on 50 × 20", (l) => growBoxes(l, 1), { x: 5, y: 5, w: 50, h: 20 }, { x: 4, y: 4, w: 52, h: 22 }],
    ["width 100 on 50 × 20", (l) => widthFromText(l, "100"), { x: 0, y: 0, w: 50, h: 20 }, { x: -25, y: -10, w: 100, h: 40 }],
    ["width 5 on 50 × 20", (l) => widthFromText(l, "5"), { x: 0, y: 0, w: 50, h: 20 }, { x: 20, y: 5, w: 10, h: 10 }],
    ["width 5000 on 50 × 20", (l) => widthFromText(l, "5000"), { x: 0, y: 0, w: 50, h: 20 }, { x: -975, y: -390, w: 2000, h: 800 }],
    ["width field that is not a number", (l) => widthFromText(l, "-"), { w: 50, h: 20 }, { w: 50, h: 20 }],
  ])("%s", (_, change, before, expected) => {
    const list = [sel(before), item("other", { fontSize: 14, w: 50, h: 20 })];
    const out = change(list);
    expect(out[0]).toMatchObject(expected);
    expect(out[1]).toBe(list[1]);
  });

  it("keeps the ratio from before the typing while the digits of a width come one by one", () => {
    const list = [sel({ x: 0, y: 0, w: 50, h: 20 })];
    const from = new Map([["s", { x: 0, y: 0, w: 50, h: 20 }]]);
    let out = list;
    for (const text of ["1", "10", "100"]) out = widthFromText(out, text, from);
    expect(out[0]).toMatchObject({ x: -25, y: -10, w: 100, h: 40 });
    // without the starting sizes the floor of "1" would have made it square
    let lost = list;
    for (const text of ["1", "10", "100"]) lost = widthFromText(lost, text);
    expect(lost[0]).toMatchObject({ w: 100, h: 100 });
  });

  it("gives back the same list when a change changes nothing", () => {
    const list = [sel({ fontSize: 72, w: 10, h: 10 })];
    for (const change of [shiftFont(list, 1), growBoxes(list, -1), fontFromText(list, "x"), fontFromText(list, "99")]) {
      expect(change).toBe(list);
    }
  });

  it("hides all selected when all are visible, else shows them all", () => {
    const mixed = [sel({ id: "a" }), sel({ id: "b", visible: false }), item("c", { visible: false })];
    const shown = toggleSelectedVisibility(mixed);
    expect(shown.map((entry) => entry.visible)).toEqual([true, true, false]);
    expect(toggleSelectedVisibility(shown).map((entry) => entry.visible)).toEqual([false, false, false]);
  });

  it("selects all unless all are selected", () => {
    const some = [sel({ id: "a" }), item("b")];
    const all = toggleSelectAll(some);
    expect(selectedIds(all)).toEqual(["a", "b"]);
    expect(selectedIds(toggleSelectAll(all))).toEqual([]);
    expect(toggleSelectAll([])).toEqual([]);
  });

  it("changes one row's font within 6..72 without touching the selection", () => {
    const list = [item("a", { fontSize: 71 }), sel({ id: "b", fontSize: 30 })];
    const out = shiftItemFont(shiftItemFont(list, "a", 1), "a", 1);
    expect(out.map((entry) => [entry.fontSize, entry.selected])).toEqual([[72, false], [30, true]]);
  });
});

describe("selection summary and row texts", () => {
  it("shares font and width only when every selected item has them", () => {
    const list = [
      item("a", { selected: true, fontSize: 12, w: 50.4 }),
      item("b", { selected: true, fontSize: 12, w: 49.6, visible: false }),
      item("c", { fontSize: 30, w: 10 }),
    ];
    expect(summarise(list)).toEqual({
      count: 2,
      sharedFontSize: 12,
      sharedWidth: 50,
      allVisible: false,
      firstSelectedId: "a",
      allSelected: false,
    });
    const mixed = summarise([item("a", { selected: true, fontSize: 12 }), item("b", { selected: true, fontSize: 13, w: 7 })]);
    expect([mixed.sharedFontSize, mixed.sharedWidth, mixed.allVisible]).toEqual([null, null, true]);
    expect(summarise([]).allVisible).toBe(false);
  });

  it.each<[Partial<PageItem>, string | null, string | null]>([
    [{ original: "Hello", translated: "Hello" }, "Hello", null],
    [{ original: "Hello", translated: "안녕" }, "안녕", "Hello"],
    [{ original: "Hello", translated: "안녕", text: "edited" }, "edited", "Hello"],
    [{ original: "", translated: "" }, null, null],
  ])("row of %o", (over, text, original) => {
    expect([rowText(item("r", over)), rowOriginal(item("r", over))]).toEqual([text, original]);
  });
});
