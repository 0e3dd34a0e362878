// The shapes marked on the current page for a search, and the viewer's drawing tool.
import type { SliceCreator } from "../../shell/store";

export type DrawTool = "select" | "rect" | "circle" | "pen";

/** One shape drawn on the page, in page units. */
export interface MarkedRegion {
  /** Epoch milliseconds, "-" and six random base-36 characters. */
  id: string;
  kind: "rect" | "circle" | "pen";
  x: number;
  y: number;
  w: number;
  h: number;
  /** Pen strokes only: x0, y0, x1, y1, ... in drawing order. */
  points?: number[];
}

export interface RegionsSlice {
  drawTool: DrawTool;
  regions: MarkedRegion[];
  setDrawTool(tool: DrawTool): void;
  setRegions(update: MarkedRegion[] | ((regions: MarkedRegion[]) => MarkedRegion[])): void;
}

export const createRegionsSlice: SliceCreator<RegionsSlice> = (set, get) => ({
  drawTool: "select",
  regions: [],
  setDrawTool: (drawTool) => set({ drawTool }),
  setRegions: (update) => set({ regions: typeof update === "function" ? update(get().regions) : update }),
});
