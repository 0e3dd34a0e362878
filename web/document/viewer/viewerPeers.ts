// What the viewer reads of subsystems whose slices join the root store later: the translated PDF
// on display (the export) and the box selection rule (the text boxes). Each member is optional,
// with the start value its subsystem gives it.
import type { PDFDocumentProxy } from "pdfjs-dist";
import type { AppState } from "../../shell/store";

export interface ViewerPeers {
  translatedPdfDoc?: PDFDocumentProxy | null;
  pdfTextPreviewPreparing?: boolean;
  handleItemSelect?(id: string, additive?: boolean): void;
}

export type ViewerState = AppState & ViewerPeers;

export function peersOf(state: AppState): ViewerState {
  return state as ViewerState;
}
