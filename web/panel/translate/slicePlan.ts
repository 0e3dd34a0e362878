// How a tall page image is cut before it goes to the cloud: pure arithmetic over its height.

/** Rows after which a new slice starts. */
export const SLICE_HEIGHT = 3000;
/** Rows each slice reaches into the next, so text on a cut is whole in one of them. */
export const SLICE_OVERLAP = 100;

/** One horizontal piece of a page image: its first row and how many rows it holds. */
export interface SliceRows {
  yOffset: number;
  rows: number;
}

/**
 * The slices of an image `height` rows tall. Up to `SLICE_HEIGHT` rows it is one slice, the image
 * itself; above, a slice starts every `SLICE_HEIGHT` rows and is `SLICE_HEIGHT + SLICE_OVERLAP`
 * rows tall, the last one cut at the image's bottom (it may lie wholly inside the overlap of the
 * one before it and is sent all the same).
 */
export function planSlices(height: number): SliceRows[] {
  if (!Number.isFinite(height) || height <= 0) return [];
  const rows = Math.floor(height);
  if (rows <= SLICE_HEIGHT) return [{ yOffset: 0, rows }];
  const slices: SliceRows[] = [];
  for (let y = 0; y < rows; y += SLICE_HEIGHT) {
    slices.push({ yOffset: y, rows: Math.min(SLICE_HEIGHT + SLICE_OVERLAP, rows - y) });
  }
  return slices;
}
