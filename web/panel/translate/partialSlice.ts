// The partial re-translation mode, the areas dragged on the page for it, and its run.
import type { SliceCreator } from "../../shell/store";
import { newRetranslateArea, type RetranslateArea } from "./partialRules";
import { createPartialActions, type PartialActions } from "./partialRun";

export { MIN_AREA_SIDE, type RetranslateArea } from "./partialRules";

export interface PartialRetranslateSlice extends PartialActions {
  partialRetranslateMode: boolean;
  retranslateAreas: RetranslateArea[];
  enterPartialRetranslateMode(): void;
  exitPartialRetranslateMode(): void;
  /** Ignored when the rectangle is narrower or lower than MIN_AREA_SIDE. */
  addRetranslateArea(rect: { x: number; y: number; w: number; h: number }): void;
  removeRetranslateArea(id: string): void;
}

export const createPartialRetranslateSlice: SliceCreator<PartialRetranslateSlice> = (set, get, env) => ({
  partialRetranslateMode: false,
  retranslateAreas: [],
  enterPartialRetranslateMode: () => set({ partialRetranslateMode: true, retranslateAreas: [] }),
  exitPartialRetranslateMode: () => set({ partialRetranslateMode: false, retranslateAreas: [] }),
  addRetranslateArea: (rect) => {
    const area = newRetranslateArea(rect, env.now());
    if (area) set({ retranslateAreas: [...get().retranslateAreas, area] });
  },
  removeRetranslateArea: (id) => set({ retranslateAreas: get().retranslateAreas.filter((a) => a.id !== id) }),
  ...createPartialActions(set, get, env, () => get().runSeat),
});
