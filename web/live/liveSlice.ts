// Root state of live mode and docking. The frame turns transparent while either flag is on.
import type { SliceCreator } from "../shell/store";
import { invoke } from "../shell/bridge";

export interface LiveSlice {
  scanOn: boolean;
  isDockingEnabled: boolean;
  /** The translated boxes are hidden for a moment in live mode. */
  boxesHidden: boolean;
  /** A window capture is under way. */
  capturing: boolean;
  /** The running capture must not show the translated boxes. */
  captureHideBoxes: boolean;
  /** Switches docking and tells the shell whether the dock slot is active. */
  toggleDocking(): void;
}

export const createLiveSlice: SliceCreator<LiveSlice> = (set, get) => ({
  scanOn: false,
  isDockingEnabled: false,
  boxesHidden: false,
  capturing: false,
  captureHideBoxes: false,
  toggleDocking: () => {
    const next = !get().isDockingEnabled;
    set({ isDockingEnabled: next });
    invoke("set_lens_active", { active: next }).catch((e: unknown) => console.error("[Docking] toggle failed:", e));
  },
});
