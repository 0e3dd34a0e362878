// The root state of the front end: one zustand store composed of typed slices.
//
// How to add ...
// - a slice: write web/<area>/<name>Slice.ts exporting `interface XxxSlice` and
//   `createXxxSlice: SliceCreator<XxxSlice>`; add XxxSlice to AppState and the creator to SLICES
//   (one line each; the build fails while the two lists disagree, and two slices declaring the same
//   member stop the store at start). Take time from `env.now()`, never from Date.now().
// - an action: declare it in its slice's interface and implement it with get()/set(); a change of
//   several slices is one set() naming their members, and other slices' actions are called through
//   get(). The items of a page change only through setItems (history is recorded there).
// - a dialog: add its kind to DialogKinds and DISMISSED (web/shell/dialogs/dialogSlice.ts); callers
//   `await get().showDialog(kind, view)`; its component reads `dialogOfKind(s.openDialog, kind)`,
//   answers with answerDialog (Escape, cancel and the backdrop dismiss) and draws in DialogFrame.
import { createContext, createElement, useContext, useState, type ReactNode } from "react";
import { createStore, useStore, type StoreApi } from "zustand";
import { createShellSlice, type ShellSlice } from "./shellSlice";
import { createDialogSlice, type DialogSlice } from "./dialogs/dialogSlice";
import { createLiveSlice, type LiveSlice } from "../live/liveSlice";
import { createAuthSlice, type AuthSlice } from "../account/authSlice";
import { createDocumentSlice, type DocumentSlice } from "../document/model/documentSlice";
import { createItemsSlice, type ItemsSlice } from "../document/boxes/itemsSlice";
import { createBoxesSlice, type BoxesSlice } from "../document/boxes/boxesSlice";
import { createViewerSlice, type ViewerSlice } from "../document/viewer/viewerSlice";
import { createRegionsSlice, type RegionsSlice } from "../document/viewer/regionsSlice";
import { createPanelSlice, type PanelSlice } from "../panel/panelSlice";
import { createLogSlice, type LogSlice } from "../panel/log/logSlice";
import { createTranslateRunSlice, type TranslateRunSlice } from "../panel/translate/translateRunSlice";
import { createPartialRetranslateSlice, type PartialRetranslateSlice } from "../panel/translate/partialSlice";
import { createTranslatedPdfSlice, type TranslatedPdfSlice } from "../document/translated/translatedPdfSlice";

export interface AppState
  extends ShellSlice,
    DialogSlice,
    LiveSlice,
    AuthSlice,
    DocumentSlice,
    ItemsSlice,
    BoxesSlice,
    ViewerSlice,
    RegionsSlice,
    PanelSlice,
    LogSlice,
    TranslateRunSlice,
    PartialRetranslateSlice,
    TranslatedPdfSlice {}

export const SLICES = {
  shell: createShellSlice,
  dialog: createDialogSlice,
  live: createLiveSlice,
  auth: createAuthSlice,
  document: createDocumentSlice,
  items: createItemsSlice,
  boxes: createBoxesSlice,
  viewer: createViewerSlice,
  regions: createRegionsSlice,
  panel: createPanelSlice,
  log: createLogSlice,
  translateRun: createTranslateRunSlice,
  partialRetranslate: createPartialRetranslateSlice,
  translatedPdf: createTranslatedPdfSlice,
};

/** What a slice may take from the world besides the state: the clock (tests pass their own). */
export interface StoreEnv {
  now(): number;
}

export type SetState = StoreApi<AppState>["setState"];

/** A slice creator: sees the whole root state, contributes its own part. */
export type SliceCreator<Slice> = (set: SetState, get: () => AppState, env: StoreEnv) => Slice;

type Intersection<U> = (U extends unknown ? (u: U) => void : never) extends (i: infer I) => void ? I : never;
type Composed = Intersection<ReturnType<(typeof SLICES)[keyof typeof SLICES]>>;
type Same<A, B> = [A] extends [B] ? ([B] extends [A] ? true : false) : false;
// Fails to compile when AppState names a slice that SLICES does not create, or the other way round.
const slicesMakeTheState: Same<AppState, Composed> = true;
void slicesMakeTheState;

export type AppStore = StoreApi<AppState>;

export function createAppStore(options: { now?: () => number } = {}): AppStore {
  const env: StoreEnv = { now: options.now ?? (() => Date.now()) };
  return createStore<AppState>()((set, get) => {
    const state: Record<string, unknown> = {};
    const owner: Record<string, string> = {};
    for (const [name, create] of Object.entries(SLICES) as [string, SliceCreator<object>][]) {
      const part = create(set, get, env);
      for (const key of Object.keys(part)) {
        if (key in owner) throw new Error(`store: "${key}" is declared by both the ${owner[key]} and the ${name} slice`);
        owner[key] = name;
      }
      Object.assign(state, part);
    }
    return state as unknown as AppState;
  });
}

const AppStoreContext = createContext<AppStore | null>(null);

/** Provides a root store to the tree; makes one of its own unless one is given. */
export function AppStoreProvider({ store, children }: { store?: AppStore; children?: ReactNode }) {
  const [own] = useState(() => store ?? createAppStore());
  return createElement(AppStoreContext.Provider, { value: own }, children);
}

export function useAppStoreApi(): AppStore {
  const store = useContext(AppStoreContext);
  if (store === null) throw new Error("useAppStore outside AppStoreProvider");
  return store;
}

/** Reads part of the root state and redraws when that part changes. */
export function useAppStore<T>(selector: (state: AppState) => T): T {
  return useStore(useAppStoreApi(), selector);
}
