// Whether a translation, a partial re-translation or a search runs (most controls wait while it
// does), which run is current, the cancel, and the translate tab's own state.
import type { SliceCreator } from "../../shell/store";
import { RunSeat } from "./runIdentity";
import { createTranslateActions, type TranslateActions } from "./translateRun";

export interface TranslateRunSlice extends TranslateActions {
  translating: boolean;
  /** A search or a capture of the panel is under way. */
  busy: boolean;
  /** The log entry of role "pending" that stands for the request under way, if any. */
  pendingId: string | null;
  /** Whole seconds since `translating` last turned on; 0 while it is off. */
  elapsedSec: number;
  /** The current run of the panel (the running mark is `runSeat.running`). */
  runSeat: RunSeat;
  /** The cancel the work panel has registered, if any. */
  cancelHandler: (() => void) | null;
  batchFromPage: number;
  batchToPage: number;
  /** The batch page count last seen by the tab (0 before any). */
  batchPageCount: number;
  showImageModeDetail: boolean;

  setTranslatingExternal(on: boolean): void;
  onTranslateStart(): void;
  onTranslateDone(): void;
  onTranslateError(): void;
  setBusy(on: boolean): void;
  setPending(id: string | null): void;
  setElapsedSec(seconds: number): void;
  registerCancelHandler(handler: (() => void) | null): void;
  setBatchFromPage(page: number): void;
  setBatchToPage(page: number): void;
  /**
   * The batch page count as the tab sees it: the last page follows it when it changes to above 0,
   * not when the tab is only drawn again.
   */
  followBatchPageCount(count: number): void;
  setShowImageModeDetail(open: boolean): void;
}

export const createTranslateRunSlice: SliceCreator<TranslateRunSlice> = (set, get, env) => {
  const runSeat = new RunSeat();
  return {
    translating: false,
    busy: false,
    pendingId: null,
    elapsedSec: 0,
    runSeat,
    cancelHandler: null,
    batchFromPage: 1,
    batchToPage: 1,
    batchPageCount: 0,
    showImageModeDetail: false,

    setTranslatingExternal: (translating) => set({ translating }),
    onTranslateStart: () => set({ translating: true }),
    onTranslateDone: () => set({ translating: false }),
    onTranslateError: () => set({ translating: false }),
    setBusy: (busy) => set({ busy }),
    setPending: (pendingId) => set({ pendingId }),
    setElapsedSec: (elapsedSec) => set({ elapsedSec }),
    registerCancelHandler: (cancelHandler) => set({ cancelHandler }),
    setBatchFromPage: (batchFromPage) => set({ batchFromPage }),
    setBatchToPage: (batchToPage) => set({ batchToPage }),
    followBatchPageCount: (count) => {
      if (count === get().batchPageCount) return;
      set(count > 0 ? { batchPageCount: count, batchToPage: count } : { batchPageCount: count });
    },
    setShowImageModeDetail: (showImageModeDetail) => set({ showImageModeDetail }),
    ...createTranslateActions(set, get, env, runSeat),
  };
};
