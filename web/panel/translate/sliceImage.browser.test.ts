import { describe, expect, it } from "vitest";
import { IMAGE_LOAD_FAIL, decodePayload, sliceImageIfLarge } from "./sliceImage";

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

describe("sliceImageIfLarge", () => {
  it("sends an image of up to 3000 rows as it is, not re-encoded", async () => {
    for (const rows of [1, 3000]) {
      const b64 = numberedRows(3, rows);
      expect(await sliceImageIfLarge(b64)).toEqual([{ b64, yOffset: 0 }]);
    }
  });

  it.each([
    [3001, [[0, 3001, 0, 3000], [3000, 1, 3000, 3000]]],
    [9000, [[0, 3100, 0, 3099], [3000, 3100, 3000, 6099], [6000, 3000, 6000, 8999]]],
  ])("cuts %i rows into full-width PNG slices of the rows they name", async (rows, expected) => {
    const slices = await sliceImageIfLarge(numberedRows(5, rows));
    const read = await Promise.all(slices.map((s) => readSlice(s.b64)));
    expect(slices.map((s, i) => [s.yOffset, read[i]!.rows, read[i]!.first, read[i]!.last])).toEqual(expected);
    expect(read.every((r) => r.width === 5)).toBe(true);
  });

  it("re-encodes the slices of a tall JPEG as PNG", async () => {
    const slices = await sliceImageIfLarge(numberedRows(4, 3200, "image/jpeg"));
    expect(slices.map((s) => s.yOffset)).toEqual([0, 3000]);
    for (const s of slices) expect(s.b64.startsWith("iVBOR")).toBe(true);
  });

  it.each([
    ["not Base64 of an image", "bm90IGFuIGltYWdl"],
    ["a PNG cut short", numberedRows(3, 10).slice(0, 40)],
    ["an empty payload", ""],
  ])("fails %s with the load failure", async (_name, b64) => {
    await expect(sliceImageIfLarge(b64)).rejects.toBe(IMAGE_LOAD_FAIL);
  });
});
