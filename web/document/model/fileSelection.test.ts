import { describe, expect, it } from "vitest";
import { clickRow, EMPTY_SELECTION, withoutFile, type FileSelection } from "./fileSelection";

const files = ["f1", "f2", "f3", "f4"];
const plain = { shift: false, ctrl: false };
const shift = { shift: true, ctrl: false };
const ctrl = { shift: false, ctrl: true };
const both = { shift: true, ctrl: true };

function clicks(steps: [string, typeof plain][], list = files, start: FileSelection = EMPTY_SELECTION) {
  let selection = start;
  const navigations: boolean[] = [];
  for (const [id, mods] of steps) {
    const out = clickRow(selection, list, id, mods);
    selection = out.selection;
    navigations.push(out.navigate);
  }
  return { selection, navigations };
}

describe("file-list selection", () => {
  it("selects a range from the anchor with Shift, then Ctrl takes one out", () => {
    const range = clicks([["f1", plain], ["f3", shift]]);
    expect(range.selection).toEqual({ selected: ["f1", "f2", "f3"], anchor: "f1" });
    expect(range.navigations).toEqual([true, false]);
    const toggled = clicks([["f2", ctrl]], files, range.selection);
    expect(toggled.selection.selected).toEqual(["f1", "f3"]);
    expect(toggled.selection.anchor).toBe("f2");
  });

  it("selects upward ranges and keeps the anchor across Shift clicks", () => {
    const { selection } = clicks([["f3", plain], ["f1", shift], ["f4", shift]]);
    expect(selection).toEqual({ selected: ["f3", "f4"], anchor: "f3" });
  });

  it("without an anchor, Shift alone selects the row only and does not navigate", () => {
    const out = clickRow(EMPTY_SELECTION, files, "f2", shift);
    expect(out).toEqual({ selection: { selected: ["f2"], anchor: "f2" }, navigate: false });
  });

  it("without an anchor, Shift with Ctrl toggles the row", () => {
    expect(clickRow(EMPTY_SELECTION, files, "f2", both).selection).toEqual({ selected: ["f2"], anchor: "f2" });
  });

  it("with an anchor, Shift with Ctrl selects the range", () => {
    expect(clicks([["f2", plain], ["f4", both]]).selection.selected).toEqual(["f2", "f3", "f4"]);
  });

  it("falls back to the earliest-selected row when the anchor's file is gone", () => {
    // f4 then f2 selected with Ctrl (anchor f2); f2 is deleted elsewhere.
    const start = clicks([["f4", ctrl], ["f2", ctrl]]).selection;
    const remaining = ["f1", "f3", "f4"];
    const out = clickRow(start, remaining, "f1", shift);
    expect(out.selection.selected).toEqual(["f1", "f3", "f4"]);
  });

  it("forgets a deleted row", () => {
    const start = clicks([["f1", plain], ["f3", shift]]).selection;
    expect(withoutFile(start, "f2").selected).toEqual(["f1", "f3"]);
  });
});
