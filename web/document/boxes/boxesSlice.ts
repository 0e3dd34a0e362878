// Root state of the text boxes' look and tool: the two opacities with their link (kept in local
// storage) and the box tool's switch.
import type { SliceCreator } from "../../shell/store";
import { readOpacitySettings, storeOpacitySettings, withOpacity, type OpacitySettings } from "./opacity";

export type ExtractToolMode = "none" | "box";

export interface BoxesSlice extends OpacitySettings {
  /** "box" while the box tool is on; back to "none" after each box-tool drag. */
  extractToolMode: ExtractToolMode;
  /** Sets the boxes' background opacity (and the text's while linked); kept for the next start. */
  setBoxOpacity(value: number): void;
  setTextOpacity(value: number): void;
  setOpacityLinked(linked: boolean): void;
  setExtractToolMode(mode: ExtractToolMode): void;
}

export const createBoxesSlice: SliceCreator<BoxesSlice> = (set, get) => {
  const settings = (): OpacitySettings => {
    const { boxOpacity, textOpacity, opacityLinked } = get();
    return { boxOpacity, textOpacity, opacityLinked };
  };
  const change = (next: OpacitySettings) => {
    const before = settings();
    storeOpacitySettings(next, before);
    set(next);
  };
  return {
    ...readOpacitySettings(),
    extractToolMode: "none",
    setBoxOpacity: (value) => change(withOpacity(settings(), "box", value)),
    setTextOpacity: (value) => change(withOpacity(settings(), "text", value)),
    setOpacityLinked: (opacityLinked) => change({ ...settings(), opacityLinked }),
    setExtractToolMode: (extractToolMode) => set({ extractToolMode }),
  };
};
