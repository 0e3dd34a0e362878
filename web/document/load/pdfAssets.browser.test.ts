// pdf.js's data files as the bundle carries them: a document whose text needs a character map or a
// standard font is read and drawn only when the files are found.
import { describe, expect, it } from "vitest";
import { AssetBinaryDataFactory, pdfAssetUrl } from "./pdfAssets";

describe("the bundled pdf.js data files", () => {
  it.each([
    ["cMapUrl", "UniKS-UCS2-H.bcmap"],
    ["cMapUrl", "Adobe-Korea1-UCS2.bcmap"],
    ["standardFontDataUrl", "FoxitSerif.pfb"],
    ["standardFontDataUrl", "LiberationSans-Regular.ttf"],
  ])("has %s %s and hands out its bytes", async (kind, filename) => {
    expect(pdfAssetUrl(kind, filename)).toBeDefined();
    const bytes = await new AssetBinaryDataFactory({}).fetch({ kind, filename });
    expect(bytes.length).toBeGreaterThan(100);
  });

  it("refuses a file that is not bundled", async () => {
    await expect(new AssetBinaryDataFactory({}).fetch({ kind: "cMapUrl", filename: "Nothing-H.bcmap" })).rejects.toThrow(/not bundled/);
  });
});
