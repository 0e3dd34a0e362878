/** Reads one end of the page range: an empty, zero or unreadable entry counts as 1; kept within 1..max. */
export function rangeEnd(entry: string | number, max: number): number {
  const n = typeof entry === "number" ? entry : entry.trim() === "" ? 0 : Number(entry);
  if (!Number.isFinite(n) || n === 0) return 1;
  return Math.min(Math.max(Math.trunc(n), 1), Math.max(1, max));
}

export interface RangeSummary {
  count: number;
  minutes: number;
  canStart: boolean;
}

/** Pages in the range, the estimate at 7 s a page, and whether the start button is on. */
export function rangeSummary(fromPage: number, toPage: number, fileExists: boolean): RangeSummary {
  const count = toPage - fromPage + 1;
  const minutes = Math.ceil((count * 7) / 60) || 1;
  return { count, minutes, canStart: count >= 1 && fileExists };
}
