// The undo history of the pages' item lists: per page a stack of earlier lists, and the page and
// time of the last push. Pure: every function returns a new history and takes the time it is given.

/** A change within this many milliseconds of the last push on the same page pushes nothing. */
export const HISTORY_MERGE_MS = 500;
/** Earlier lists kept per page. */
export const HISTORY_LIMIT = 30;

export interface LastPush {
  pageId: string | null;
  at: number;
}

export interface History<T> {
  stacks: Readonly<Record<string, readonly T[]>>;
  lastPush: LastPush;
}

export const NO_PUSH: LastPush = { pageId: null, at: 0 };

export function emptyHistory<T>(): History<T> {
  return { stacks: {}, lastPush: NO_PUSH };
}

/**
 * Notes that the list of a page is about to change from `previous`: pushes it unless the last push
 * was on the same page less than HISTORY_MERGE_MS ago (the window counts from the last push, not
 * from the last change), keeping the newest HISTORY_LIMIT entries.
 */
export function recordChange<T>(history: History<T>, pageId: string, previous: T, now: number): History<T> {
  const { lastPush } = history;
  if (lastPush.pageId === pageId && now - lastPush.at < HISTORY_MERGE_MS) return history;
  const stack = [...(history.stacks[pageId] ?? []), previous].slice(-HISTORY_LIMIT);
  return { stacks: { ...history.stacks, [pageId]: stack }, lastPush: { pageId, at: now } };
}

/**
 * Takes the newest earlier list of a page off its stack; null when there is none. The last push is
 * reset, so the next change pushes again.
 */
export function takeUndo<T>(history: History<T>, pageId: string): { history: History<T>; restored: T } | null {
  const stack = history.stacks[pageId];
  if (stack === undefined || stack.length === 0) return null;
  const restored = stack[stack.length - 1]!;
  return { history: { stacks: { ...history.stacks, [pageId]: stack.slice(0, -1) }, lastPush: NO_PUSH }, restored };
}

/** Drops the stacks of these pages; "all" drops every stack and resets the last push. */
export function dropPages<T>(history: History<T>, pageIds: readonly string[] | "all"): History<T> {
  if (pageIds === "all") return emptyHistory();
  if (!pageIds.some((id) => id in history.stacks)) return history;
  const gone = new Set(pageIds);
  const stacks: Record<string, readonly T[]> = {};
  for (const [id, stack] of Object.entries(history.stacks)) if (!gone.has(id)) stacks[id] = stack;
  return { stacks, lastPush: history.lastPush };
}
