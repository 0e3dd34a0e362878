// The work panel's three modes and what every tab component is given.
import type { PanelMode } from "./panelSlice";

export type { PanelMode };

export interface ModeTab {
  id: PanelMode;
  labelKey: "mode_search" | "mode_translate" | "mode_translator";
  icon: "search" | "languages";
  colour: string;
}

export const MODE_TABS: readonly ModeTab[] = [
  { id: "search", labelKey: "mode_search", icon: "search", colour: "rgba(0,212,255,0.85)" },
  { id: "translate", labelKey: "mode_translate", icon: "languages", colour: "rgba(167,139,250,0.85)" },
  { id: "translator", labelKey: "mode_translator", icon: "languages", colour: "rgba(74,222,128,0.85)" },
];

export interface PanelTabProps {
  /** The panel's busy flag: a search or a capture runs. */
  busy: boolean;
  setBusy(busy: boolean): void;
  /** The name of the last single file opened through the panel. */
  fileName: string | null;
  setFileName(name: string | null): void;
}
