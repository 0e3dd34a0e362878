// Root state of the text boxes' look: the two opacities with their link, kept in local storage.
// (The box tool's switch, extractToolMode, is the viewer's: it draws the new box.)
import type { SliceCreator } from "../../shell/store";
import { readOpacitySettings, storeOpacitySettings, withOpacity, type OpacitySettings } from "./opacity";

export interface BoxesSlice extends OpacitySettings {
  /** Sets the boxes' background opacity (and the text's while linked); kept for the next start. */
  setBoxOpacity(value: number): void;
  setTextOpacity(value: number): void;
  setOpacityLinked(linked: boolean): void;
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
    setBoxOpacity: (value) => change(withOpacity(settings(), "box", value)),
    setTextOpacity: (value) => change(withOpacity(settings(), "text", value)),
    setOpacityLinked: (opacityLinked) => change({ ...settings(), opacityLinked }),
  };
};
