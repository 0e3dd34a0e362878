// Click-through coordination. While live mode or docking is on, the shell's follower makes the
// main window let the pointer through over the dock slot unless the page says it needs the
// pointer there (`boxes_active`) or a modal of the page is open (`set_modal_open`). The page keeps
// `boxes_active` true whenever something of it over the viewer is in use.
import { invoke } from "../shell/bridge";
import type { AppState } from "../shell/store";

/** What `boxes_active` is made of; the page reports it again whenever one of these changes. */
export interface ClickThroughInputs {
  scanOn: boolean;
  drawTool: string;
  anyDialogOpen: boolean;
  /** The current page has text boxes. */
  hasBoxes: boolean;
  boxesHidden: boolean;
  /** A translation or a search runs. */
  translating: boolean;
}

/**
 * Whether the page needs the pointer over the viewer: while drawing in live mode, while one of its
 * dialogs is open, while translated boxes are visible, and while a translation or search runs.
 * Drawing counts only in live mode: docking alone does not keep the window for a shape tool.
 */
export function boxesActive(i: ClickThroughInputs): boolean {
  return (i.scanOn && i.drawTool !== "select") || i.anyDialogOpen || (i.hasBoxes && !i.boxesHidden) || i.translating;
}

/** A dialog of the page lies over the viewer: a document dialog, the settings, or the partial mode. */
export function anyDialogOpen(s: Pick<AppState, "openDialog" | "showSettings" | "partialRetranslateMode">): boolean {
  return s.openDialog !== null || s.showSettings || s.partialRetranslateMode;
}

export function clickThroughInputs(s: AppState): ClickThroughInputs {
  const id = s.currentPageId;
  return {
    scanOn: s.scanOn,
    drawTool: s.drawTool,
    anyDialogOpen: anyDialogOpen(s),
    hasBoxes: id !== null && (s.pageItemsMap[id]?.length ?? 0) > 0,
    boxesHidden: s.boxesHidden,
    translating: s.translating,
  };
}

export function sameInputs(a: ClickThroughInputs, b: ClickThroughInputs): boolean {
  return (
    a.scanOn === b.scanOn &&
    a.drawTool === b.drawTool &&
    a.anyDialogOpen === b.anyDialogOpen &&
    a.hasBoxes === b.hasBoxes &&
    a.boxesHidden === b.boxesHidden &&
    a.translating === b.translating
  );
}

/** The waits of the hand-over below; tests run them on fake timers. */
export const DIALOG_SETTLE_MS = 80;
export const DIALOG_AFTER_MS = 30;

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Awaited before a confirm, choice or translate set-up dialog opens; never rejects. The first
 * `set_ignore_cursor_events` makes the window clickable at once. The follower may still be in a
 * tick that read the old `boxes_active` and switch click-through back on; the wait spans more
 * than one 20 ms tick, so the second call undoes that, and from then on the follower sees
 * `boxes_active` and leaves the window alone. Once the dialog is open, it keeps the value true.
 */
export async function ensureClickThroughOffForDialog(): Promise<void> {
  try {
    await invoke("set_boxes_active", { active: true });
    await invoke("set_ignore_cursor_events", { ignore: false });
    await wait(DIALOG_SETTLE_MS);
    await invoke("set_ignore_cursor_events", { ignore: false });
    await wait(DIALOG_AFTER_MS);
  } catch {
    // Nothing to undo: a shell that refuses these has no click-through to switch off.
  }
}
