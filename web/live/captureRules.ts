// The rules of the window captures that do not need the page: where the capture starts, where it
// is saved, and when a capture waiting to be translated may run.

/** The thumbnail strip's width; the capture leaves it out while the strip shows. */
export const STRIP_WIDTH = 80;

export interface StripInputs {
  pageCount: number;
  showSidebar: boolean;
  /** A translated PDF is on display in the PDF text mode (the strip makes room for it). */
  translatedPdfShown: boolean;
}

/** Whether the thumbnail strip is drawn left of the viewer. */
export function stripShown(s: StripInputs): boolean {
  return s.pageCount > 1 && s.showSidebar && !s.translatedPdfShown;
}

/** The capture's left inset in CSS pixels: the strip's width while it shows, else 0. */
export function captureLeftInset(s: StripInputs): number {
  return stripShown(s) ? STRIP_WIDTH : 0;
}

/** The capture folder as the command takes it: the setting, or null for the default folder. */
export function saveDirOf(capturePath: string): string | null {
  return capturePath === "" ? null : capturePath;
}

export interface CaptureTranslateState {
  /** Epoch ms of the last capture-to-translate request; 0 for none. */
  requested: number;
  /** The newest request already run; every request is newer than the one before. */
  handled: number;
  hasContent: boolean;
  translating: boolean;
  busy: boolean;
}

/** A captured page waiting for its translation runs once, when the panel has content and is free. */
export function captureTranslateDue(s: CaptureTranslateState): boolean {
  return s.requested > s.handled && s.hasContent && !s.translating && !s.busy;
}
