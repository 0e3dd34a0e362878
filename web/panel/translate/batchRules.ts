// The page range of a batch translation and its time estimate. Pure.

export type BatchRange = { ok: true; from: number; to: number; total: number } | { ok: false };

/**
 * The pages a batch over `from`..`to` of a file of `pageCount` pages works on: refused when `from`
 * lies above `to`; otherwise a start below 1 becomes 1 and an end above the count becomes the count.
 * A range that the cut leaves empty (it lay wholly past the file's end) is refused as well.
 */
export function batchRange(from: number, to: number, pageCount: number): BatchRange {
  if (!(from <= to)) return { ok: false };
  const first = Math.max(1, Math.floor(from));
  const last = Math.min(Math.floor(pageCount), Math.floor(to));
  if (first > last) return { ok: false };
  return { ok: true, from: first, to: last, total: last - first + 1 };
}

/** Minutes a batch of `count` pages is expected to take: about 7 s a page, rounded up. */
export function batchEstimateMinutes(count: number): number {
  return Math.ceil((count * 7) / 60);
}

/** What a page-number field of the batch box holds: a number within 1..N; not a number, or 0, is 1. */
export function batchFieldValue(raw: string | number, pageCount: number): number {
  const value = typeof raw === "number" ? raw : Number.parseInt(raw, 10);
  const n = Number.isFinite(value) && value !== 0 ? Math.floor(value) : 1;
  return Math.min(Math.max(1, n), Math.max(1, pageCount));
}
