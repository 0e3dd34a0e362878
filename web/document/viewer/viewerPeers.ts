// What the viewer reads of other subsystems' state. Those slices join the root store on their own
// schedule, so each member is optional here, with the start value its subsystem gives it.
import type { PDFDocumentProxy } from "pdfjs-dist";
import type { AppState } from "../../shell/store";
import type { PageItem } from "../records";
import type { DrawTool, MarkedRegion, Rect } from "./geometry";

export type PanelMode = "search" | "translate" | "translator";

export interface RetranslateArea extends Rect {
  id: string;
}

export interface ViewerPeers {
  mode?: PanelMode;
  translating?: boolean;
  drawTool?: DrawTool;
  regions?: MarkedRegion[];
  setDrawTool?(tool: DrawTool): void;
  setRegions?(regions: MarkedRegion[]): void;
  setItems?(update: PageItem[] | ((items: PageItem[]) => PageItem[]), pageId?: string): void;
  handleItemSelect?(id: string, additive?: boolean): void;
  partialRetranslateMode?: boolean;
  retranslateAreas?: RetranslateArea[];
  addRetranslateArea?(rect: Rect): void;
  removeRetranslateArea?(id: string): void;
  translatedPdfDoc?: PDFDocumentProxy | null;
  pdfTextPreviewPreparing?: boolean;
  capturing?: boolean;
  captureHideBoxes?: boolean;
  boxesHidden?: boolean;
}

export type ViewerState = AppState & ViewerPeers;

export const NO_REGIONS: MarkedRegion[] = [];
export const NO_AREAS: RetranslateArea[] = [];

export function peersOf(state: AppState): ViewerState {
  return state as ViewerState;
}
