import { describe, expect, it } from "vitest";
import { pictureRectOf, samePart, visiblePart } from "./visiblePart";

const view = { left: 100, top: 50, width: 800, height: 600 };

describe("the part of the stage in view", () => {
  it.each([
    ["a stage smaller than the area, centred in it", { left: 288, top: 50, width: 424, height: 600 }, { x: 0, y: 0, w: 424, h: 600 }],
    ["a fractional stage, widened to whole pixels", { left: 288.2, top: 50, width: 423.6, height: 599.5 }, { x: 0, y: 0, w: 424, h: 600 }],
    ["a zoomed stage scrolled to its top-left corner", { left: 100, top: 50, width: 2544, height: 3600 }, { x: 0, y: 0, w: 800, h: 600 }],
    ["a zoomed stage scrolled into its middle", { left: -900, top: -1450, width: 2544, height: 3600 }, { x: 1000, y: 1500, w: 800, h: 600 }],
    ["a stage scrolled by fractions", { left: -900.5, top: -1450.25, width: 2544, height: 3600 }, { x: 1000, y: 1500, w: 801, h: 601 }],
    ["a zoomed stage scrolled to its bottom-right corner", { left: -1644, top: -2950, width: 2544, height: 3600 }, { x: 1744, y: 3000, w: 800, h: 600 }],
    ["a stage wider than the area, shorter than it", { left: -200, top: 150, width: 1600, height: 400 }, { x: 300, y: 0, w: 800, h: 400 }],
  ])("%s", (_, stage, part) => {
    expect(visiblePart(stage, view)).toEqual(part);
  });

  it.each([
    ["left of the area", { left: -600, top: 50, width: 700, height: 600 }],
    ["below the area", { left: 100, top: 650, width: 800, height: 600 }],
    ["without size", { left: 100, top: 50, width: 0, height: 600 }],
  ])("is none for a stage %s", (_, stage) => {
    expect(visiblePart(stage, view)).toBeNull();
  });

  it("compares parts by their place and size", () => {
    expect(samePart({ x: 1, y: 2, w: 3, h: 4 }, { x: 1, y: 2, w: 3, h: 4 })).toBe(true);
    expect(samePart({ x: 1, y: 2, w: 3, h: 4 }, { x: 1, y: 2, w: 3, h: 5 })).toBe(false);
    expect(samePart(null, null)).toBe(true);
    expect(samePart(null, { x: 0, y: 0, w: 1, h: 1 })).toBe(false);
  });
});

describe("the picture under a part", () => {
  it("maps a part of a stage drawn at 1.25 pixels a picture pixel onto the picture", () => {
    // A scale-2 picture of an A4 page (1190 × 1684) on a stage of 1487.5 × 2105.
    const rect = pictureRectOf({ x: 500, y: 1000, w: 800, h: 600 }, { w: 1487.5, h: 2105 }, { w: 1190, h: 1684 });
    expect(rect).toEqual({ x: 400, y: 800, w: 640, h: 480 });
  });
});
