import { describe, expect, it } from "vitest";
import { sidebarWidthFromPointer } from "./splitter";

describe("sidebarWidthFromPointer", () => {
  it.each([
    [1280, 980, null], // 300: excluded
    [1280, 979, 301],
    [1280, 581, 699],
    [1280, 580, null], // 700: excluded
    [1280, 1280, null],
    [1280, 0, null],
    [1280, 880.5, 399.5],
    [800, 400, 400],
  ])("page %d wide, pointer at %d gives %j", (inner, x, expected) => {
    expect(sidebarWidthFromPointer(inner, x)).toBe(expected);
  });
});
