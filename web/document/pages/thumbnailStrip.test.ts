import { describe, expect, it } from "vitest";
import { thumbnailStripInputs, thumbnailStripShown, type ThumbnailStripInputs } from "./thumbnailStrip";

const doc = { numPages: 2 }; // stands for an open translated PDF

describe("thumbnailStripShown", () => {
  it.each<[string, Partial<ThumbnailStripInputs>, boolean]>([
    ["two pages, switched on", {}, true],
    ["one page", { pageCount: 1 }, false],
    ["no page", { pageCount: 0 }, false],
    ["switched off", { showSidebar: false }, false],
    ["a translated PDF on display in text mode", { translatedPdfDoc: doc }, false],
    ["a translated PDF kept while the image mode shows the pages", { translatedPdfDoc: doc, pdfProcessMode: "image" }, true],
  ])("%s: %s", (_name, change, shown) => {
    const inputs: ThumbnailStripInputs = { pageCount: 2, showSidebar: true, pdfProcessMode: "text", translatedPdfDoc: null, ...change };
    expect(thumbnailStripShown(inputs)).toBe(shown);
  });

  it("reads the store's state, where the translated PDF may be missing", () => {
    const state = { pages: [1, 2, 3], showSidebar: true, pdfProcessMode: "text" as const };
    expect(thumbnailStripShown(thumbnailStripInputs(state))).toBe(true);
    expect(thumbnailStripShown(thumbnailStripInputs({ ...state, translatedPdfDoc: doc }))).toBe(false);
  });
});
