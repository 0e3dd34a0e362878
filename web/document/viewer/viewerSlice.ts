// The viewer's switches that other parts of the page read.
import type { SliceCreator } from "../../shell/store";

export interface ViewerSlice {
  /** The thumbnail strip is switched on. */
  showSidebar: boolean;
}

export const createViewerSlice: SliceCreator<ViewerSlice> = () => ({
  showSidebar: true,
});
