import { describe, expect, it } from "vitest";
import type { PageItem } from "../model/records";
import {
  finishShape,
  isClickBand,
  moveShape,
  normalizeRect,
  pageOfField,
  regionId,
  selectByBand,
  stageLayout,
  startShape,
  toolBoxFromBand,
  translatedPageNumber,
  turnPage,
  wheelZoom,
  withNewToolBox,
  zoomFromPercent,
  zoomIn,
  zoomOut,
  zoomPercent,
} from "./geometry";

describe("fit and zoom", () => {
  it.each([
    ["a 1000 × 2000 image at zoom 1", { w: 1000, h: 2000 }, 1, { scale: 0.3, width: 300, height: 600 }],
    ["the same image at zoom 2 (larger than the area)", { w: 1000, h: 2000 }, 2, { scale: 0.6, width: 600, height: 1200 }],
    ["a wide page fits the width", { w: 1600, h: 600 }, 1, { scale: 0.5, width: 800, height: 300 }],
  ])("%s in 800 × 600", (_, page, zoom, expected) => {
    const layout = stageLayout({ w: 800, h: 600 }, page, zoom, false)!;
    expect(layout.scale).toBeCloseTo(expected.scale, 9);
    expect(layout.width).toBeCloseTo(expected.width, 9);
    expect(layout.height).toBeCloseTo(expected.height, 9);
  });

  it("fits an A4 page of 595 × 842 points to about 424 × 600", () => {
    const layout = stageLayout({ w: 800, h: 600 }, { w: 595, h: 842 }, 1, false)!;
    expect(Math.round(layout.width)).toBe(424);
    expect(layout.height).toBeCloseTo(600, 9);
  });

  it.each([
    ["no page", { w: 800, h: 600 }, null, false, null],
    ["an empty area", { w: 0, h: 600 }, { w: 10, h: 10 }, false, null],
    ["live mode without a page: the area at scale 1", { w: 800, h: 600 }, null, true, { scale: 1, width: 800, height: 600 }],
    ["live mode with a page still fits the page", { w: 800, h: 600 }, { w: 400, h: 600 }, true, { scale: 1, width: 400, height: 600 }],
    ["live mode with an empty area", { w: 0, h: 0 }, null, true, null],
  ] as const)("%s", (_, area, page, live, expected) => {
    expect(stageLayout(area, page, 1, live)).toEqual(expected);
  });

  it.each([
    ["+ from 1.25", zoomIn(1.25), 1.35],
    ["+ from 3.95", zoomIn(3.95), 4],
    ["+ at 4", zoomIn(4), 4],
    ["− at 0.25", zoomOut(0.25), 0.25],
    ["− from 0.3", zoomOut(0.3), 0.25],
    ["− from 1", zoomOut(1), 0.9],
    ["wheel up from 3.95", wheelZoom(3.95, -120), 4],
    ["wheel down from 0.3", wheelZoom(0.3, 100), 0.25],
    ["wheel up then down returns to exactly 1", wheelZoom(wheelZoom(1, -1), 1), 1],
    ["typing 17 %", zoomFromPercent(17), 0.25],
    ["typing 450 %", zoomFromPercent(450), 4],
    ["typing 135 %", zoomFromPercent(135), 1.35],
  ])("%s gives %d", (_, zoom, expected) => {
    expect(zoom).toBe(expected);
  });

  it("shows the zoom as a rounded percentage", () => {
    expect([zoomPercent(1.35), zoomPercent(0.25), zoomPercent(1 / 3)]).toEqual([135, 25, 33]);
  });
});

describe("shapes", () => {
  const drag = (kind: "rect" | "circle" | "pen", from: [number, number], ...to: [number, number][]) =>
    finishShape(to.reduce((s, [x, y]) => moveShape(s, x, y), startShape(kind, ...from)), "r1");

  it.each([
    ["a rectangle of 4 × 40 is dropped", drag("rect", [10, 10], [14, 50]), null],
    ["a rectangle of 5 × 5 is kept", drag("rect", [10, 10], [15, 15]), { id: "r1", kind: "rect", x: 10, y: 10, w: 5, h: 5 }],
    ["a reverse drag keeps its top-left corner", drag("circle", [100, 80], [40, 20]), { id: "r1", kind: "circle", x: 40, y: 20, w: 60, h: 60 }],
    ["a circle of 40 × 4.9 is dropped", drag("circle", [0, 0], [40, 4.9]), null],
    ["the last move sets the size", drag("rect", [0, 0], [100, 100], [6, 7]), { id: "r1", kind: "rect", x: 0, y: 0, w: 6, h: 7 }],
    ["a pen press without movement is dropped", drag("pen", [3, 4]), null],
    ["two pen points make a stroke, however short", drag("pen", [3, 4], [3.5, 4]), { id: "r1", kind: "pen", x: 3, y: 4, w: 0.5, h: 0, points: [3, 4, 3.5, 4] }],
    ["a pen stroke's box bounds its points", drag("pen", [10, 10], [30, 5], [20, 40]), { id: "r1", kind: "pen", x: 10, y: 5, w: 20, h: 35, points: [10, 10, 30, 5, 20, 40] }],
  ])("%s", (_, shape, expected) => {
    expect(shape).toEqual(expected);
  });

  it("makes ids of the epoch time and six base-36 characters", () => {
    expect(regionId(1700000000123, () => 0.999)).toBe("1700000000123-zzzzzz");
    expect(regionId(5)).toMatch(/^5-[0-9a-z]{6}$/);
  });
});

describe("rubber bands", () => {
  const box = (id: string, x: number, y: number, extra: Partial<PageItem> = {}): PageItem => ({
    id, x, y, w: 10, h: 10, original: "", translated: "", text: "", visible: true, fontSize: 12, selected: false, ...extra,
  });
  const items = [
    box("left", 0, 50),
    box("touching-left-edge", 10, 50), // 10..20: its right edge lies on the band's left edge
    box("inside", 30, 30),
    box("hidden", 40, 40, { visible: false }),
    box("below", 30, 71),
    box("selected-far", 200, 200, { selected: true }),
  ];
  const band = { x: 20, y: 20, w: 40, h: 50 }; // 20..60 × 20..70

  it("selects every box it touches, touching edges and hidden boxes included, replacing the selection", () => {
    const selected = selectByBand(items, band, false).filter((i) => i.selected).map((i) => i.id);
    expect(selected).toEqual(["touching-left-edge", "inside", "hidden"]);
  });

  it("adds to the selection when additive", () => {
    const selected = selectByBand(items, band, true).filter((i) => i.selected).map((i) => i.id);
    expect(selected).toEqual(["touching-left-edge", "inside", "hidden", "selected-far"]);
  });

  it.each([
    [{ x: 0, y: 0, w: 2, h: 2 }, true],
    [{ x: 0, y: 0, w: 2.9, h: 40 }, false],
    [{ x: 0, y: 0, w: 3, h: 1 }, false],
  ])("band %o counts as a click: %s", (rect, click) => {
    expect(isClickBand(rect)).toBe(click);
  });

  it("normalises a band dragged up and left", () => {
    expect(normalizeRect({ x: 50, y: 40, w: -30, h: -20 })).toEqual({ x: 20, y: 20, w: 30, h: 20 });
  });

  it.each([
    [{ w: 7, h: 30 }, null],
    [{ w: 30, h: 7.9 }, null],
    [{ w: 8, h: 20 }, 12],
    [{ w: 8, h: 50 }, 30],
    [{ w: 8, h: 22.5 }, 14],
  ])("a box-tool band of %o makes a box of font size %s", (size, fontSize) => {
    const made = toolBoxFromBand({ x: 5, y: 6, ...size }, 1700000000000, () => 0.5);
    if (fontSize === null) expect(made).toBeNull();
    else expect(made).toEqual({ id: "1700000000000-tool-iiii", x: 5, y: 6, ...size, original: "", translated: "", text: "", visible: true, fontSize, selected: true });
  });

  it("appends the new box selected and deselects the others", () => {
    const made = toolBoxFromBand({ x: 0, y: 0, w: 10, h: 10 }, 1)!;
    const next = withNewToolBox(items, made);
    expect(next.filter((i) => i.selected).map((i) => i.id)).toEqual([made.id]);
    expect(next).toHaveLength(items.length + 1);
  });
});

describe("page turning", () => {
  it.each([
    [1, 5, -1, false, { kind: "toast", which: "first" }],
    [5, 5, 1, false, { kind: "toast", which: "last" }],
    [2, 5, -1, false, { kind: "go", to: 1 }],
    [2, 5, 1, false, { kind: "go", to: 3 }],
    [2, 5, 1, true, { kind: "none" }],
    [0, 0, 1, false, { kind: "none" }],
    [1, 1, 1, false, { kind: "toast", which: "last" }],
  ] as const)("from %i of %i going %i (translating %s)", (position, total, direction, translating, expected) => {
    expect(turnPage(position, total, direction, translating)).toEqual(expected);
  });

  it.each([
    ["first shown: the current page number", null, 7, 10, 7],
    ["first shown: clamped to its page count", null, 7, 3, 3],
    ["replaced: kept within the new count", 2, 9, 3, 2],
    ["replaced: clamped when beyond", 5, 9, 3, 3],
    ["gone: forgotten", 2, 1, null, null],
  ] as const)("translated PDF page, %s", (_, previous, pageIndex, count, expected) => {
    expect(translatedPageNumber(previous, pageIndex, count)).toBe(expected);
  });

  it.each([
    [2.5, 3],
    [2.49, 2],
    [3, 3],
    [1.5, 2],
  ])("a page field's %d stands for page %i", (typed, page) => {
    expect(pageOfField(typed)).toBe(page);
  });
});
