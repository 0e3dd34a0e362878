// Root state of the viewer: the zoom on top of the fit, the stored switches of the thumbnail strip
// and the shape toolbar, and the box tool.
import type { SliceCreator } from "../../shell/store";
import { clampZoom } from "./geometry";
import { pageStorage, readStored, writeStored, type KeyValueStorage } from "../../shell/pageStorage";

export const SHOW_SIDEBAR_KEY = "qorvel_show_sidebar";
export const SHOW_SHAPE_TOOLBAR_KEY = "qorvel_show_shape_toolbar";

export type ExtractToolMode = "none" | "box";

/** True unless the stored text is "false". */
export function readFlag(key: string, storage: KeyValueStorage | undefined = pageStorage()): boolean {
  return readStored(storage, key) !== "false";
}

export function storeFlag(key: string, on: boolean, storage: KeyValueStorage | undefined = pageStorage()): void {
  writeStored(storage, key, on ? "true" : "false");
}

export interface ViewerSlice {
  zoom: number;
  showSidebar: boolean;
  showShapeToolbar: boolean;
  extractToolMode: ExtractToolMode;

  /** Clamped to 0.25..4. */
  setZoom(zoom: number): void;
  setShowSidebar(on: boolean): void;
  toggleSidebar(): void;
  setShowShapeToolbar(on: boolean): void;
  setExtractToolMode(mode: ExtractToolMode): void;
}

export const createViewerSlice: SliceCreator<ViewerSlice> = (set, get) => ({
  zoom: 1,
  showSidebar: readFlag(SHOW_SIDEBAR_KEY),
  showShapeToolbar: readFlag(SHOW_SHAPE_TOOLBAR_KEY),
  extractToolMode: "none",

  setZoom: (zoom) => {
    if (Number.isFinite(zoom)) set({ zoom: clampZoom(zoom) });
  },
  setShowSidebar: (showSidebar) => {
    set({ showSidebar });
    storeFlag(SHOW_SIDEBAR_KEY, showSidebar);
  },
  toggleSidebar: () => get().setShowSidebar(!get().showSidebar),
  setShowShapeToolbar: (showShapeToolbar) => {
    set({ showShapeToolbar });
    storeFlag(SHOW_SHAPE_TOOLBAR_KEY, showShapeToolbar);
  },
  setExtractToolMode: (extractToolMode) => set({ extractToolMode }),
});
