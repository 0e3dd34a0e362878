// The search road's view of the page: the root store (with the work panel's run state: its run
// seat, busy flag and pending entry, which the cancel and the translate runs share) and the gate
// and capture it is given.
import type { AppStore } from "../../shell/store";
import { deriveDocumentView } from "../../document/model/documentOps";
import type { SearchHost } from "./searchRun";
import { cropImageB64 } from "./cropImage";

export interface SearchHostOptions {
  ensureSignedIn(): boolean;
  liveCapture?: () => Promise<string>;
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
    // The window capture of the viewer area, its controls hidden first, without a saved file.
    liveCapture: options.liveCapture ?? (() => s().handleFullScreenCapture(true)),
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
