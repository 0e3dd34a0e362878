// The work panel's mode. Changing it puts the drawing tool back to "select" and empties the marks.
import type { SliceCreator } from "../shell/store";

export type PanelMode = "search" | "translate" | "translator";

export interface PanelSlice {
  mode: PanelMode;
  setMode(mode: PanelMode): void;
}

export const createPanelSlice: SliceCreator<PanelSlice> = (set, get) => ({
  mode: "search",
  setMode: (mode) => {
    if (mode === get().mode) return;
    set({ mode, drawTool: "select", regions: [] });
  },
});
