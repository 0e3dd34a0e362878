// Keeps the translated PDF that the viewer shows in PDF text mode up to date: rebuilt at once
// when none is shown yet, else 1500 ms after the last change of what it is made from; a build
// overtaken by a newer change is thrown away.
import type { PDFDocumentProxy } from "pdfjs-dist";
import type { AppState, AppStore } from "../../shell/store";
import { deriveDocumentView } from "../model/documentOps";
import { openPdfDocument } from "../load/pdfDocument";
import type { BuildResult } from "../export";
import { exportAvailability } from "./translatedPdfSlice";

export const REBUILD_PAUSE_MS = 1500;

export interface WatchOptions {
  /** The build (the slice's own unless given). */
  build?: (state: AppState) => Promise<BuildResult>;
  /** Opens the built bytes with the renderer. */
  open?: (bytes: Uint8Array) => Promise<PDFDocumentProxy>;
  pauseMs?: number;
}

/** The parts of the state a translated PDF is made from; a change of any of them starts a rebuild. */
function inputsChanged(a: AppState, b: AppState): boolean {
  return (
    a.pdfProcessMode !== b.pdfProcessMode ||
    a.currentPageId !== b.currentPageId ||
    a.uploadedFiles !== b.uploadedFiles ||
    a.pages !== b.pages ||
    a.pageItemsMap !== b.pageItemsMap ||
    a.lang !== b.lang ||
    a.uiLang !== b.uiLang
  );
}

function wanted(state: AppState): boolean {
  if (state.pdfProcessMode !== "text") return false;
  const { canExportPdf, hasTranslatedItemsInActiveFile } = exportAvailability(state);
  return canExportPdf && hasTranslatedItemsInActiveFile;
}

/** Starts watching the store; the returned function stops it and discards a build under way. */
export function watchTranslatedPdf(store: AppStore, options: WatchOptions = {}): () => void {
  const build = options.build ?? ((state: AppState) => state.buildTranslatedPdf());
  const open = options.open ?? openPdfDocument;
  const pauseMs = options.pauseMs ?? REBUILD_PAUSE_MS;
  let generation = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let activeFileId: string | null = deriveDocumentView(store.getState()).activeFileId;

  const setPreparing = (preparing: boolean) => {
    if (store.getState().pdfTextPreviewPreparing !== preparing) store.setState({ pdfTextPreviewPreparing: preparing });
  };

  async function rebuild(mine: number) {
    try {
      const result = await build(store.getState());
      if (mine !== generation) return;
      if (!result.ok) {
        console.warn("[translatedPdfDoc] build NOT OK:", result.message);
        // Without a translated PDF to show, the viewer shows the page and its boxes again.
        if (store.getState().translatedPdfDoc === null) setPreparing(false);
        return;
      }
      const doc = await open(result.bytes);
      if (mine !== generation) {
        doc.destroy().catch(() => {});
        return;
      }
      store.getState().showTranslatedPdfDoc(doc);
      setPreparing(false);
    } catch (reason) {
      if (mine !== generation) return;
      console.error("[translatedPdfDoc] build failed:", reason);
      if (store.getState().translatedPdfDoc === null) setPreparing(false);
    }
  }

  function onChange(state: AppState) {
    generation += 1;
    clearTimeout(timer);
    timer = undefined;
    const fileId = deriveDocumentView(state).activeFileId;
    if (fileId !== activeFileId) {
      activeFileId = fileId;
      state.showTranslatedPdfDoc(null);
    }
    if (!wanted(store.getState())) {
      store.getState().showTranslatedPdfDoc(null);
      setPreparing(false);
      return;
    }
    const shown = store.getState().translatedPdfDoc !== null;
    if (!shown) setPreparing(true);
    const mine = generation;
    timer = setTimeout(() => void rebuild(mine), shown ? pauseMs : 0);
  }

  const unsubscribe = store.subscribe((state, previous) => {
    if (inputsChanged(state, previous)) onChange(state);
  });
  onChange(store.getState());
  return () => {
    unsubscribe();
    clearTimeout(timer);
    generation += 1;
  };
}
