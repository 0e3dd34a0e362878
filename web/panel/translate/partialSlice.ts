// The partial re-translation mode and the areas dragged on the page for it.
import type { SliceCreator } from "../../shell/store";

/** One rectangle in page units, each side at least MIN_AREA_SIDE. */
export interface RetranslateArea {
  /** "area-", epoch milliseconds, "-", six random base-36 characters. */
  id: string;
  x: number;
  y: number;
  w: number;
  h: number;
}

export const MIN_AREA_SIDE = 5;

export interface PartialRetranslateSlice {
  partialRetranslateMode: boolean;
  retranslateAreas: RetranslateArea[];
  enterPartialRetranslateMode(): void;
  exitPartialRetranslateMode(): void;
  /** Ignored when the rectangle is narrower or lower than MIN_AREA_SIDE. */
  addRetranslateArea(rect: { x: number; y: number; w: number; h: number }): void;
  removeRetranslateArea(id: string): void;
}

function randomBase36(n: number): string {
  let out = "";
  while (out.length < n) out += Math.random().toString(36).slice(2);
  return out.slice(0, n);
}

export const createPartialRetranslateSlice: SliceCreator<PartialRetranslateSlice> = (set, get, env) => ({
  partialRetranslateMode: false,
  retranslateAreas: [],
  enterPartialRetranslateMode: () => set({ partialRetranslateMode: true, retranslateAreas: [] }),
  exitPartialRetranslateMode: () => set({ partialRetranslateMode: false, retranslateAreas: [] }),
  addRetranslateArea: ({ x, y, w, h }) => {
    if (!(w >= MIN_AREA_SIDE && h >= MIN_AREA_SIDE)) return;
    const area = { id: `area-${env.now()}-${randomBase36(6)}`, x, y, w, h };
    set({ retranslateAreas: [...get().retranslateAreas, area] });
  },
  removeRetranslateArea: (id) => set({ retranslateAreas: get().retranslateAreas.filter((a) => a.id !== id) }),
});
