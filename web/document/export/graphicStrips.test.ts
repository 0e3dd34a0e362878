import { describe, expect, it } from "vitest";
import { PngEmbedder } from "pdf-lib";
import { cutGraphicStrips, isMostlyWhite, stripBands, type PixelRows } from "./graphicStrips";
import { encodePng } from "./png";

/** A white page of `width` × `height` pixels with the given rows painted in a colour. */
function page(width: number, height: number, painted: { from: number; to: number; rgb: [number, number, number]; columns?: number }[] = []): PixelRows {
  const data = new Uint8ClampedArray(width * height * 4).fill(255);
  for (const band of painted) {
    for (let y = band.from; y < band.to; y += 1) {
      for (let x = 0; x < (band.columns ?? width); x += 1) data.set([...band.rgb, 255], (y * width + x) * 4);
    }
  }
  return { data, width, height };
}

/** The pixels of a PNG as pdf-lib's own decoder reads them (RGB, row after row). */
async function decoded(png: Uint8Array) {
  const embedder = await PngEmbedder.for(png);
  const image = (embedder as unknown as { image: { rgbChannel: Uint8Array } }).image;
  return { width: embedder.width, height: embedder.height, rgb: image.rgbChannel };
}

describe("isMostlyWhite", () => {
  // 100 × 100 pixels: 625 sampled (every 4th in both directions).
  it.each([
    ["all white", [], true],
    ["six sampled pixels dark (0.96 %)", [{ from: 0, to: 1, rgb: [0, 0, 0] as [number, number, number], columns: 24 }], true],
    ["seven sampled pixels dark (1.1 %)", [{ from: 0, to: 1, rgb: [0, 0, 0] as [number, number, number], columns: 28 }], false],
    ["near-white above 245", [{ from: 0, to: 100, rgb: [246, 250, 255] as [number, number, number] }], true],
    ["one channel at 245", [{ from: 0, to: 100, rgb: [255, 245, 255] as [number, number, number] }], false],
    ["dark rows between the sampled ones", [{ from: 1, to: 4, rgb: [0, 0, 0] as [number, number, number] }], true],
  ])("%s", (_name, painted, white) => {
    const p = page(100, 100, painted);
    expect(isMostlyWhite(p.data, p.width, p.height)).toBe(white);
  });
});

describe("stripBands", () => {
  it.each([
    ["bands above, between and below", [{ y: 100, h: 20 }, { y: 300, h: 50 }], [[0, 100], [120, 300], [350, 792]]],
    ["boxes sorted by top first", [{ y: 300, h: 50 }, { y: 100, h: 20 }], [[0, 100], [120, 300], [350, 792]]],
    ["the cursor follows the last box even when an earlier one reached further", [{ y: 100, h: 300 }, { y: 200, h: 20 }, { y: 500, h: 10 }], [[0, 100], [220, 500], [510, 792]]],
    ["no band after a box reaching the bottom", [{ y: 0, h: 792 }], []],
  ])("%s", (_name, boxes, bands) => {
    expect(stripBands(boxes, 792).map((b) => [b.yTop, b.yBottom])).toEqual(bands);
  });
});

describe("cutGraphicStrips", () => {
  it("cuts the figure between two text boxes as a PNG of its rows, skipping blank bands", async () => {
    // A 100 × 200 point page at scale 2: text at 20..40 and 120..140 points, a figure at 60..80.
    const rendered = page(200, 400, [
      { from: 40, to: 80, rgb: [10, 10, 10] }, // text, whited out before cutting
      { from: 120, to: 160, rgb: [200, 30, 30] }, // figure
      { from: 240, to: 280, rgb: [10, 10, 10] }, // text
    ]);
    const strips = cutGraphicStrips(rendered, [{ y: 20, h: 20 }, { y: 120, h: 20 }], 2);
    expect(strips.map((s) => [s.yTop, s.yBottom, s.pngWidth, s.pngHeight])).toEqual([[40, 120, 200, 160]]);
    const png = await decoded(strips[0]!.pngBytes);
    expect([png.width, png.height]).toEqual([200, 160]);
    const at = (x: number, y: number) => Array.from(png.rgb.subarray((y * 200 + x) * 3, (y * 200 + x) * 3 + 3));
    expect(at(5, 0)).toEqual([255, 255, 255]);
    expect(at(5, 40)).toEqual([200, 30, 30]);
    expect(at(199, 79)).toEqual([200, 30, 30]);
    expect(at(5, 80)).toEqual([255, 255, 255]);
  });

  it("skips a band 0.4 points high (under one pixel at scale 2)", () => {
    const rendered = page(200, 400, [{ from: 0, to: 400, rgb: [0, 0, 0] }]);
    const strips = cutGraphicStrips(rendered, [{ y: 0, h: 100 }, { y: 100.4, h: 99.6 }], 2);
    expect(strips.map((s) => [s.yTop, s.yBottom])).toEqual([]);
  });

  it("keeps a band one pixel high", () => {
    const rendered = page(200, 400, [{ from: 0, to: 400, rgb: [0, 0, 0] }]);
    const strips = cutGraphicStrips(rendered, [{ y: 0, h: 100 }, { y: 100.5, h: 99.5 }], 2);
    expect(strips.map((s) => [s.yTop, s.yBottom, s.pngHeight])).toEqual([[100, 100.5, 1]]);
  });
});

describe("encodePng", () => {
  it("round-trips a gradient through pdf-lib's decoder", async () => {
    const width = 37;
    const height = 11;
    const rgba = new Uint8Array(width * height * 4);
    for (let i = 0; i < width * height; i += 1) rgba.set([i % 256, (i * 7) % 256, (i * 13) % 256, 255], i * 4);
    const png = await decoded(encodePng(rgba, width, height));
    expect([png.width, png.height]).toEqual([width, height]);
    const expected = new Uint8Array(width * height * 3);
    for (let i = 0; i < width * height; i += 1) expected.set(rgba.subarray(i * 4, i * 4 + 3), i * 3);
    expect(Array.from(png.rgb)).toEqual(Array.from(expected));
  });

  it("refuses a size the pixels do not cover", () => {
    expect(() => encodePng(new Uint8Array(4), 2, 2)).toThrow("bad PNG size");
  });
});
