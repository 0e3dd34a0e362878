// The shapes marked on the current page for a search, and the viewer's drawing tool.
import type { SliceCreator } from "../../shell/store";
import { finishShape, regionId, type DraftShape } from "./geometry";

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
  /** Keeps a finished drawing as a region, unless it is too small to be one. */
  addShape(shape: DraftShape): void;
}

export const createRegionsSlice: SliceCreator<RegionsSlice> = (set, get, env) => ({
  drawTool: "select",
  regions: [],
  setDrawTool: (drawTool) => set({ drawTool }),
  setRegions: (update) => set({ regions: typeof update === "function" ? update(get().regions) : update }),
  addShape: (shape) => {
    const region = finishShape(shape, regionId(env.now()));
    if (region !== null) set({ regions: [...get().regions, region] });
  },
});
