// Cuts a long list of the log into runs of a fixed length, for its views to draw one run per
// element. A view of thousands of lines that draws them all as children of one element pays for
// all of them on every append: the web engine lays out every child of the scrolling element again,
// and React walks every child. Grouped in runs, an append reaches only the last run; the others keep
// their identity (so their memoized views do not draw again) and stay laid out. No React, no DOM.

/** How many entries one run holds. */
export const CHUNK_SIZE = 64;

function sameEntries<T>(a: readonly T[], list: readonly T[], from: number, to: number): boolean {
  if (a.length !== to - from) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== list[from + i]) return false;
  return true;
}

/**
 * A cutter with memory; call it with each new list. Run k holds entries k × size to
 * (k + 1) × size − 1; a run whose entries are the same as in the last answer is that answer's run.
 */
export function createChunker<T>(size = CHUNK_SIZE): (list: readonly T[]) => readonly (readonly T[])[] {
  let lastList: readonly T[] | null = null;
  let last: readonly (readonly T[])[] = [];
  return (list) => {
    if (list === lastList) return last;
    const next: (readonly T[])[] = [];
    for (let from = 0, k = 0; from < list.length; from += size, k++) {
      const to = Math.min(list.length, from + size);
      const before = last[k];
      next.push(before !== undefined && sameEntries(before, list, from, to) ? before : list.slice(from, to));
    }
    lastList = list;
    last = next.length === last.length && next.every((c, k) => c === last[k]) ? last : next;
    return last;
  };
}
