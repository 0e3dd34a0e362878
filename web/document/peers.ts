// What the document operations touch in other subsystems' state. Those slices join the root store
// on their own schedule, so each member is optional here: a subsystem that is not built yet simply
// has nothing to update.
import type { AppState } from "../shell/store";

export interface DocumentPeers {
  /** A translation, partial re-translation or search is running (work panel). */
  translating?: boolean;
  /** Marked regions on the viewer (search mode). */
  regions?: unknown[];
  /** Translated boxes hidden for a moment in live mode. */
  boxesHidden?: boolean;
  /** Drops the undo histories of these pages, or all of them with the merge marker (text boxes). */
  dropUndoHistories?(pageIds: readonly string[] | "all"): void;
  /** Ends partial re-translation and empties its areas. */
  exitPartialRetranslateMode?(): void;
}

type PeerState = AppState & DocumentPeers;

export function isTranslating(state: AppState): boolean {
  return (state as PeerState).translating === true;
}

/** The part of a state update that clears the marked regions, when that state exists. */
export function clearedRegions(state: AppState): Partial<AppState> {
  return "regions" in state ? ({ regions: [] } as Partial<AppState>) : {};
}

export function dropUndoHistories(state: AppState, pageIds: readonly string[] | "all"): void {
  if (pageIds !== "all" && pageIds.length === 0) return;
  (state as PeerState).dropUndoHistories?.(pageIds);
}

/** Clearing the document also shows boxes hidden in live mode and ends partial re-translation. */
export function clearPeersForEmptyDocument(state: AppState): Partial<AppState> {
  (state as PeerState).exitPartialRetranslateMode?.();
  return "boxesHidden" in state ? ({ boxesHidden: false } as Partial<AppState>) : {};
}

/** The thumbnail strip's switch of the viewer; on until the viewer says otherwise. */
export function stripSwitchedOn(state: AppState): boolean {
  return (state as AppState & { showSidebar?: boolean }).showSidebar !== false;
}
