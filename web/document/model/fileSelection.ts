/** Selection of the file list: ids in the order they were selected, and the range anchor. */
export interface FileSelection {
  selected: string[];
  anchor: string | null;
}

export const EMPTY_SELECTION: FileSelection = { selected: [], anchor: null };

export interface ClickModifiers {
  shift: boolean;
  /** Ctrl, or Cmd on a Mac keyboard. */
  ctrl: boolean;
}

export interface ClickOutcome {
  selection: FileSelection;
  /** A plain click also shows the file's first page. */
  navigate: boolean;
}

/** The selection without files that no longer exist. */
export function liveSelection(selection: FileSelection, fileIds: readonly string[]): FileSelection {
  const exists = new Set(fileIds);
  return {
    selected: selection.selected.filter((id) => exists.has(id)),
    anchor: selection.anchor !== null && exists.has(selection.anchor) ? selection.anchor : null,
  };
}

export function clickRow(
  current: FileSelection,
  fileIds: readonly string[],
  clicked: string,
  mods: ClickModifiers,
): ClickOutcome {
  const selection = liveSelection(current, fileIds);
  if (!mods.shift && !mods.ctrl) {
    return { selection: { selected: [clicked], anchor: clicked }, navigate: true };
  }
  if (mods.shift) {
    const anchor = selection.anchor ?? selection.selected[0] ?? null;
    if (anchor !== null) {
      const a = fileIds.indexOf(anchor);
      const b = fileIds.indexOf(clicked);
      const [lo, hi] = a <= b ? [a, b] : [b, a];
      return { selection: { selected: fileIds.slice(lo, hi + 1), anchor: selection.anchor }, navigate: false };
    }
    if (!mods.ctrl) {
      return { selection: { selected: [clicked], anchor: clicked }, navigate: false };
    }
  }
  const selected = selection.selected.includes(clicked)
    ? selection.selected.filter((id) => id !== clicked)
    : [...selection.selected, clicked];
  return { selection: { selected, anchor: clicked }, navigate: false };
}

export function withoutFile(selection: FileSelection, fileId: string): FileSelection {
  return { selected: selection.selected.filter((id) => id !== fileId), anchor: selection.anchor };
}
