// Root state of live mode and docking, and the captures of the window's viewer area. The frame and
// the viewer turn transparent while either flag is on; the captures grab what the screen shows
// behind the viewer, with the viewer's own controls (and for a new page its boxes) hidden first.
import type { SliceCreator } from "../shell/store";
import { invoke } from "../shell/bridge";
import { errorText } from "../shell/errorText";
import { localize } from "../shell/i18n";
import { base64OfDataUrl, decodeImageSize } from "../document/load/imageData";
import { thumbnailStripInputs } from "../document/pages/thumbnailStrip";
import { captureLeftInset, captureTranslateDue, pngPayloadSize, saveDirOf } from "./captureRules";
import { captureWait } from "./captureWait";
import { ensureClickThroughOffForDialog } from "./clickThrough";
import {
  captureButtonTexts,
  captureErrorTexts,
  captureTranslateTexts,
  liveButtonTexts,
  uploadGuardTexts,
  type Triple,
} from "./liveTexts";

export interface LiveSlice {
  scanOn: boolean;
  isDockingEnabled: boolean;
  /** The translated boxes are hidden for a moment in live mode. */
  boxesHidden: boolean;
  /** A window capture is under way: the viewer hides its controls. */
  capturing: boolean;
  /** The running capture must not show the translated boxes. */
  captureHideBoxes: boolean;
  /** Epoch ms of the last capture whose page waits to be translated; 0 for none. */
  captureTranslateReq: number;
  /** The newest capture-to-translate request already run. */
  captureTranslateHandled: number;

  /** Switches docking and tells the shell whether the dock slot is active. */
  toggleDocking(): void;
  /**
   * The one way live mode changes: sets it at once, then tells the shell. Leaving it shows hidden
   * boxes again and ends the partial re-translation. Never rejects.
   */
  handleScanToggle(on: boolean): Promise<void>;
  toggleBoxesHidden(): void;
  setBoxesHidden(hidden: boolean): void;
  /** Before an upload: leaves live mode after asking; true when the upload may go on. */
  ensureScanOffForUpload(): Promise<boolean>;
  /** The live-mode button: asks before clearing loaded files, switches, logs. */
  handleLiveModeClick(): Promise<void>;
  /** The capture button: a saved capture of the viewer area, with its log lines. */
  handleCaptureClick(): Promise<void>;
  /** A capture of the screen behind the viewer area as Base64 PNG; rejects with the command's text. */
  handleFullScreenCapture(skipSave?: boolean): Promise<string>;
  /** A capture that becomes a new image page; answers its id, or null when a translation refused it. */
  handleCaptureToPage(): Promise<string | null>;
  /** A snapshot of the viewer's own drawing, saved as a file; answers its Base64 PNG. */
  handleScanCapture(): Promise<string>;
  /** The translate buttons in live mode: a fresh capture becomes a page that is then translated. */
  handleCaptureTranslate(): Promise<void>;
  /** Runs the waiting capture-to-translate request once the panel is free; called on every change. */
  runDueCaptureTranslate(): void;
  /** Awaited before a dialog of the page opens: the window takes the pointer back. Never rejects. */
  takePointerForDialog(): Promise<void>;
}

export const createLiveSlice: SliceCreator<LiveSlice> = (set, get, env) => {
  const tx = (triple: Triple) => localize(get().uiLang, triple[0], triple[1], triple[2]);
  const log = (triple: Triple) => void get().pushMsg({ role: "system", content: tx(triple) });

  // Captures may overlap (the capture button and a translate button); each flag stays on until
  // the last capture that needs it has answered.
  let capturesRunning = 0;
  let boxHidingCaptures = 0;
  function beginCapture(hideBoxes: boolean) {
    capturesRunning += 1;
    if (hideBoxes) boxHidingCaptures += 1;
    set({ capturing: true, captureHideBoxes: boxHidingCaptures > 0 });
  }
  function endCapture(hideBoxes: boolean) {
    capturesRunning -= 1;
    if (hideBoxes) boxHidingCaptures -= 1;
    set({ capturing: capturesRunning > 0, captureHideBoxes: boxHidingCaptures > 0 });
  }

  const leftInset = () => captureLeftInset(thumbnailStripInputs(get()));

  async function captureViewerArea(skipSave: boolean, hideBoxes: boolean): Promise<string> {
    const inset = leftInset();
    beginCapture(hideBoxes);
    try {
      await captureWait.settle();
      return await invoke("capture_window_to_b64", { saveDir: saveDirOf(get().capturePath), leftInset: inset, skipSave });
    } finally {
      endCapture(hideBoxes);
    }
  }

  let lastRequest = 0;

  return {
    scanOn: false,
    isDockingEnabled: false,
    boxesHidden: false,
    capturing: false,
    captureHideBoxes: false,
    captureTranslateReq: 0,
    captureTranslateHandled: 0,

    toggleDocking: () => {
      const next = !get().isDockingEnabled;
      set({ isDockingEnabled: next });
      invoke("set_lens_active", { active: next }).catch((e: unknown) => console.error("[Docking] toggle failed:", e));
    },

    handleScanToggle: async (on) => {
      const leaving = get().scanOn && !on;
      set(leaving ? { scanOn: on, boxesHidden: false } : { scanOn: on });
      if (leaving) get().exitPartialRetranslateMode();
      try {
        await invoke("toggle_scan_mode", { scanOn: on });
      } catch (e) {
        console.error("[ScanMode]", e);
      }
    },

    toggleBoxesHidden: () => set({ boxesHidden: !get().boxesHidden }),
    setBoxesHidden: (boxesHidden) => {
      if (get().boxesHidden !== boxesHidden) set({ boxesHidden });
    },

    ensureScanOffForUpload: async () => {
      if (!get().scanOn) return true;
      const yes = await get().confirmAction(tx(uploadGuardTexts.message), {
        title: tx(uploadGuardTexts.title),
        confirmLabel: tx(uploadGuardTexts.confirm),
        cancelLabel: tx(uploadGuardTexts.cancel),
      });
      if (!yes) return false;
      await get().handleScanToggle(false);
      return true;
    },

    handleLiveModeClick: async () => {
      const s = get();
      if (s.busy || s.translating) return log(liveButtonTexts.busy);
      const on = !s.scanOn;
      if (on && s.uploadedFiles.length > 0) {
        const yes = await s.confirmAction(tx(liveButtonTexts.confirmMessage), {
          title: tx(liveButtonTexts.confirmTitle),
          confirmLabel: tx(liveButtonTexts.confirm),
          cancelLabel: tx(liveButtonTexts.cancel),
        });
        if (!yes) return;
        get().handleClear();
      }
      await get().handleScanToggle(on);
      log(on ? liveButtonTexts.turnedOn : liveButtonTexts.turnedOff);
    },

    handleCaptureClick: async () => {
      const s = get();
      if (s.busy || s.translating) return log(captureButtonTexts.busy);
      s.setBusy(true);
      log(captureButtonTexts.start);
      try {
        await get().handleFullScreenCapture(false);
        log(captureButtonTexts.done);
      } catch (e) {
        get().pushMsg({ role: "system", content: `❌ ${errorText(e)}` });
      } finally {
        get().setBusy(false);
      }
    },

    handleFullScreenCapture: (skipSave = false) => captureViewerArea(skipSave, false),

    handleCaptureToPage: async () => {
      const b64 = await captureViewerArea(true, true);
      const dataUrl = `data:image/png;base64,${b64}`;
      // The shell's whole PNG gives its size in its header; decoding it too would only delay the
      // translation that waits for the page (live mode does not draw the picture).
      let size = pngPayloadSize(b64);
      if (size === null) {
        try {
          size = await decodeImageSize(dataUrl);
        } catch {
          throw tx(captureErrorTexts.imageLoad);
        }
      }
      return get().handleImageLoaded(dataUrl, size.width, size.height);
    },

    handleScanCapture: async () => {
      const viewer = typeof document === "undefined" ? null : document.getElementById("document-viewer");
      if (viewer === null) throw tx(captureErrorTexts.noViewer);
      const { domToPng } = await import("modern-screenshot");
      const png = await domToPng(viewer, { scale: 1, backgroundColor: "#0f1216", fetch: { requestInit: { mode: "cors" } } });
      const b64 = base64OfDataUrl(png);
      try {
        const path = await invoke("save_image_b64", { imageB64: b64, saveDir: saveDirOf(get().capturePath) });
        console.log("[ViewerCapture] saved:", path);
      } catch (e) {
        console.error("[ViewerCapture] save failed:", e);
      }
      return b64;
    },

    handleCaptureTranslate: async () => {
      if (!get().ensureSignedIn()) return;
      log(captureTranslateTexts.start);
      // Every request is newer than the one before, also two within one millisecond.
      const req = (lastRequest = Math.max(env.now(), lastRequest + 1));
      // A failed capture, or one that a running translation refused (no page was added), is never
      // requested: nothing of it is translated, and a request still waiting keeps its turn.
      try {
        const pageId = await get().handleCaptureToPage();
        if (pageId !== null) set({ captureTranslateReq: req });
      } catch (e) {
        log(captureTranslateTexts.failed(errorText(e)));
      }
    },

    runDueCaptureTranslate: () => {
      const s = get();
      const due = captureTranslateDue({
        requested: s.captureTranslateReq,
        handled: s.captureTranslateHandled,
        hasContent: s.pages.length > 0,
        translating: s.translating,
        busy: s.busy,
      });
      if (!due) return;
      set({ captureTranslateHandled: s.captureTranslateReq });
      void s.runTranslate(true);
    },

    takePointerForDialog: async () => {
      // Only live mode and docking ever make the window click-through; otherwise nothing to wait for.
      if (get().scanOn || get().isDockingEnabled) await ensureClickThroughOffForDialog();
    },
  };
};
