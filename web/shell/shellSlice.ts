// Root state of the application shell: window kind, work-panel width and the languages.
import type { SliceCreator } from "./store";
import { report } from "./bridge";
import type { LangCode } from "./i18n";
import {
  getInitialUiLang,
  readStoredLang,
  readCapturePath,
  readSyncAppLang,
  storeCapturePath,
  storeLang,
  storeSyncAppLang,
  storeUiLang,
} from "./langSettings";
import { SIDEBAR_START_WIDTH } from "./splitter";

export interface ShellSlice {
  isOverlay: boolean;
  sidebarW: number;
  resizing: boolean;
  uiLang: LangCode;
  lang: LangCode;
  syncAppLang: boolean;
  showSettings: boolean;
  /** The folder for captures; empty means the default folder. */
  capturePath: string;

  setIsOverlay(isOverlay: boolean): void;
  setSidebarW(width: number): void;
  setResizing(resizing: boolean): void;
  setShowSettings(open: boolean): void;
  /** Sets the capture folder and keeps it at once. */
  setCapturePath(path: string): void;
  /** Sets the UI language, keeps it and tells the shell in lower case. */
  setUiLang(code: LangCode): void;
  /** Switches the sync; switching it on makes the UI follow the stored translation language. */
  setSyncAppLang(on: boolean): void;
  /** Sets the translation target language; with the sync on the UI language follows. */
  handleLangChange(code: LangCode): void;
  /** Takes the translation target language kept from an earlier run, if any. */
  restoreLang(): void;
}

export const createShellSlice: SliceCreator<ShellSlice> = (set, get) => ({
  isOverlay: false,
  sidebarW: SIDEBAR_START_WIDTH,
  resizing: false,
  uiLang: getInitialUiLang(),
  lang: "KO",
  syncAppLang: readSyncAppLang(),
  showSettings: false,
  capturePath: readCapturePath(),

  setIsOverlay: (isOverlay) => set({ isOverlay }),
  setSidebarW: (sidebarW) => set({ sidebarW }),
  setResizing: (resizing) => set({ resizing }),
  setShowSettings: (showSettings) => set({ showSettings }),
  setCapturePath: (capturePath) => {
    set({ capturePath });
    storeCapturePath(capturePath);
  },

  setUiLang: (code) => {
    set({ uiLang: code });
    storeUiLang(code);
    report("set_user_lang", { lang: code.toLowerCase() });
  },

  setSyncAppLang: (on) => {
    set({ syncAppLang: on });
    storeSyncAppLang(on);
    if (on) get().setUiLang(readStoredLang() ?? "KO");
  },

  handleLangChange: (code) => {
    set({ lang: code });
    storeLang(code);
    if (get().syncAppLang) get().setUiLang(code);
  },

  restoreLang: () => {
    const stored = readStoredLang();
    if (stored !== null) set({ lang: stored });
  },
});
