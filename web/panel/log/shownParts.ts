// Splits the shown part of the log into the entries of the message list and the lines of the log
// box. The log grows by appends far more often than it changes otherwise (a translate run writes a
// line per step), so a splitter remembers its last answer: when the new list only extends the one
// before, it looks at the new entries alone, and a part that gained nothing keeps its identity so
// that its view does not draw again. No React, no DOM.
import type { ChatMessage } from "./logSlice";

export interface ShownParts {
  /** User, pending and assistant entries, in log order. */
  entries: readonly ChatMessage[];
  /** System entries, in log order. */
  systemLines: readonly ChatMessage[];
}

const EMPTY: ShownParts = { entries: [], systemLines: [] };

function extends_(next: readonly ChatMessage[], prev: readonly ChatMessage[]): boolean {
  if (next.length < prev.length) return false;
  for (let i = 0; i < prev.length; i++) if (next[i] !== prev[i]) return false;
  return true;
}

/** A splitter with memory; call it with each new shown list. */
export function createShownParts(): (shown: readonly ChatMessage[]) => ShownParts {
  let lastShown: readonly ChatMessage[] = [];
  let last: ShownParts = EMPTY;
  return (shown) => {
    if (shown === lastShown) return last;
    const from = extends_(shown, lastShown) ? lastShown.length : 0;
    const base = from === 0 ? EMPTY : last;
    const addedEntries: ChatMessage[] = [];
    const addedLines: ChatMessage[] = [];
    for (let i = from; i < shown.length; i++) {
      const m = shown[i]!;
      (m.role === "system" ? addedLines : addedEntries).push(m);
    }
    const next: ShownParts = {
      entries: addedEntries.length === 0 && from > 0 ? base.entries : [...base.entries, ...addedEntries],
      systemLines: addedLines.length === 0 && from > 0 ? base.systemLines : [...base.systemLines, ...addedLines],
    };
    lastShown = shown;
    last = next;
    return next;
  };
}
