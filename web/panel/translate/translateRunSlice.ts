// Whether a translation, a partial re-translation or a search runs; most controls wait while it does.
import type { SliceCreator } from "../../shell/store";

export interface TranslateRunSlice {
  translating: boolean;
  setTranslatingExternal(on: boolean): void;
  onTranslateStart(): void;
  onTranslateDone(): void;
  onTranslateError(): void;
}

export const createTranslateRunSlice: SliceCreator<TranslateRunSlice> = (set) => ({
  translating: false,
  setTranslatingExternal: (translating) => set({ translating }),
  onTranslateStart: () => set({ translating: true }),
  onTranslateDone: () => set({ translating: false }),
  onTranslateError: () => set({ translating: false }),
});
