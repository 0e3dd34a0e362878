import { afterEach, describe, expect, it, vi } from "vitest";
import { IMAGE_LOAD_FAIL, cutPageImage, decodePayload, pngPayloadHeight, type ImageSlice } from "./sliceImage";

/** An image `rows` tall whose every row carries its own number in the red and green channels. */
function numberedRows(width: number, rows: number, type = "image/png"): string {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = rows;
  const context = canvas.getContext("2d")!;
  const pixels = context.createImageData(width, rows);
  for (let y = 0; y < rows; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const at = (y * width + x) * 4;
      pixels.data[at] = y >> 8;
      pixels.data[at + 1] = y & 255;
      pixels.data[at + 2] = 77;
      pixels.data[at + 3] = 255;
    }
  }
  context.putImageData(pixels, 0, 0);
  const url = canvas.toDataURL(type, 1);
  return url.slice(url.indexOf(",") + 1);
}

/** The row numbers found at the first and last row of a decoded slice, with its size. */
async function readSlice(b64: string) {
  expect(b64.startsWith("iVBOR")).toBe(true); // a PNG
  const image = await decodePayload(b64);
  const canvas = document.createElement("canvas");
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const context = canvas.getContext("2d")!;
  context.drawImage(image, 0, 0);
  const rowAt = (y: number) => {
    const [r, g] = context.getImageData(1, y, 1, 1).data;
    return (r! << 8) + g!;
  };
  return { width: image.naturalWidth, rows: image.naturalHeight, first: rowAt(0), last: rowAt(image.naturalHeight - 1) };
}

/** Every slice of a page image, as a run takes them one after the other. */
async function allSlices(b64: string): Promise<ImageSlice[]> {
  const cut = await cutPageImage(b64);
  try {
    return cut.plan.map((_, i) => cut.slice(i));
  } finally {
    cut.release();
  }
}

describe("cutting a page image into slices", () => {
  it("sends an image of up to 3000 rows as it is, not re-encoded", async () => {
    for (const rows of [1, 3000]) {
      const b64 = numberedRows(3, rows);
      expect(await allSlices(b64)).toEqual([{ b64, yOffset: 0 }]);
    }
  });

  it.each([
    [3001, [[0, 3001, 0, 3000], [3000, 1, 3000, 3000]]],
    [9000, [[0, 3100, 0, 3099], [3000, 3100, 3000, 6099], [6000, 3000, 6000, 8999]]],
  ])("cuts %i rows into full-width PNG slices of the rows they name", async (rows, expected) => {
    const slices = await allSlices(numberedRows(5, rows));
    const read = await Promise.all(slices.map((s) => readSlice(s.b64)));
    expect(slices.map((s, i) => [s.yOffset, read[i]!.rows, read[i]!.first, read[i]!.last])).toEqual(expected);
    expect(read.every((r) => r.width === 5)).toBe(true);
  });

  it("re-encodes the slices of a tall JPEG as PNG", async () => {
    const slices = await allSlices(numberedRows(4, 3200, "image/jpeg"));
    expect(slices.map((s) => s.yOffset)).toEqual([0, 3000]);
    for (const s of slices) expect(s.b64.startsWith("iVBOR")).toBe(true);
  });

  it.each([
    ["not Base64 of an image", "bm90IGFuIGltYWdl"],
    ["a PNG cut short", numberedRows(3, 10).slice(0, 40)],
    ["an empty payload", ""],
  ])("fails %s with the load failure", async (_name, b64) => {
    await expect(allSlices(b64)).rejects.toBe(IMAGE_LOAD_FAIL);
  });
});

describe("reading a PNG's height without decoding it", () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ["a whole PNG", () => numberedRows(3, 7), 7],
    ["a whole PNG of 3001 rows", () => numberedRows(2, 3001), 3001],
    ["a PNG cut short", () => numberedRows(3, 10).slice(0, 40), null],
    ["a PNG missing its last chunk", () => numberedRows(3, 10).slice(0, -24), null],
    ["a JPEG", () => numberedRows(3, 10, "image/jpeg"), null],
    ["no image", () => "bm90IGFuIGltYWdl", null],
    ["an empty payload", () => "", null],
  ])("%s", (_name, make, height) => {
    expect(pngPayloadHeight(make())).toBe(height);
  });

  it("a whole PNG of up to 3000 rows goes unchanged without a decode; a taller one or a JPEG is decoded", async () => {
    const decode = vi.spyOn(HTMLImageElement.prototype, "decode");
    const short = numberedRows(3, 3000);
    const cut = await cutPageImage(short);
    expect(cut.plan).toEqual([{ yOffset: 0, rows: 3000 }]);
    expect(cut.slice(0)).toEqual({ b64: short, yOffset: 0 });
    expect(decode).not.toHaveBeenCalled();

    const jpeg = numberedRows(3, 20, "image/jpeg");
    expect((await cutPageImage(jpeg)).slice(0)).toEqual({ b64: jpeg, yOffset: 0 });
    expect(decode).toHaveBeenCalledTimes(1);
    expect((await cutPageImage(numberedRows(3, 3001))).plan.map((p) => p.yOffset)).toEqual([0, 3000]);
    expect(decode).toHaveBeenCalledTimes(2);
  });

  it("slices asked for one at a time are the rows the plan names", async () => {
    const cut = await cutPageImage(numberedRows(4, 6500));
    expect(cut.plan).toEqual([
      { yOffset: 0, rows: 3100 },
      { yOffset: 3000, rows: 3100 },
      { yOffset: 6000, rows: 500 },
    ]);
    const last = await readSlice(cut.slice(2).b64);
    const first = await readSlice(cut.slice(0).b64);
    cut.release();
    expect([first.first, first.last, first.rows, last.first, last.last, last.rows]).toEqual([0, 3099, 3100, 6000, 6499, 500]);
    expect(() => cut.slice(1)).toThrow();
  });
});
