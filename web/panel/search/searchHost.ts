// The search road's view of the page: the root store (with the work panel's run state: its run
// seat, busy flag and pending entry, which the cancel and the translate runs share) and the gate
// and capture it is given.
import { invoke } from "../../shell/bridge";
import type { AppStore } from "../../shell/store";
import { deriveDocumentView } from "../../document/documentOps";
import type { SearchHost } from "./searchRun";
import { cropImageB64 } from "./cropImage";

export interface SearchHostOptions {
  ensureSignedIn(): boolean;
  liveCapture?: () => Promise<string>;
}

/** The capture of the main window's viewer area that a live search sends, without a saved file. */
export function captureViewerArea(): Promise<string> {
  return invoke("capture_window_to_b64", { skipSave: true });
}

export function storeSearchHost(store: AppStore, options: SearchHostOptions): SearchHost {
  const s = () => store.getState();
  return {
    lang: () => s().uiLang,
    now: () => Date.now(),
    ensureSignedIn: options.ensureSignedIn,
    scanOn: () => s().scanOn,
    pageSource: () => {
      const page = deriveDocumentView(s()).currentPage;
      if (!page) return null;
      return page.source.kind === "pdf-page" ? "pdf-page" : "image-page";
    },
    regions: () => s().regions,
    devicePixelRatio: () => (typeof window === "undefined" ? 1 : window.devicePixelRatio),
    pageBase64: () => s().getCurrentPageBase64(),
    liveCapture: options.liveCapture ?? captureViewerArea,
    cropImage: cropImageB64,
    beginRun: () => s().runSeat.begin("search"),
    endRun: (run) => void s().runSeat.end(run),
    setBusy: (on) => s().setBusy(on),
    setTranslating: (on) => s().setTranslatingExternal(on),
    pendingId: () => s().pendingId,
    setPending: (id) => s().setPending(id),
    pushMsg: (msg) => s().pushMsg(msg),
    removeMsg: (id) => s().removeMsg(id),
  };
}
