// Root state of the viewer: the zoom on top of the fit, the stored switches of the thumbnail strip
// and the shape toolbar, and the box tool.
import type { SliceCreator } from "../../shell/store";
import { clampZoom, toolBoxFromBand, withNewToolBox, type Rect } from "./geometry";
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
  /**
   * Ends a band of the box tool: a box made from it (none when it is too small) becomes the only
   * selected one, and the tool switches off. Gives the new box's id, or null.
   */
  addToolBox(band: Rect): string | null;
}

export const createViewerSlice: SliceCreator<ViewerSlice> = (set, get, env) => ({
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
  addToolBox: (band) => {
    const box = toolBoxFromBand(band, env.now());
    if (box !== null) get().setItems((items) => withNewToolBox(items, box));
    get().setExtractToolMode("none");
    return box?.id ?? null;
  },
});
