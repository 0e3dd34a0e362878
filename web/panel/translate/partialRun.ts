// The partial re-translation of the current page: the dragged areas go out together in one
// request with the page image, and the boxes that come back are added to the page's items.
import type { AppState, SetState, StoreEnv } from "../../shell/store";
import { invoke } from "../../shell/bridge";
import { errorText } from "../../shell/errorText";
import { deriveDocumentView } from "../../document/model/documentOps";
import { base64OfDataUrl } from "../../document/load/imageData";
import { renderPdfPageToDataUrl } from "../../document/pdf/pdfRender";
import type { DocPage } from "../../document/model/records";
import { partialResultMessage, regionsOfAreas } from "./partialRules";
import { itemsFromRegionPatches, pageScale } from "./runItems";
import type { RunSeat } from "./runIdentity";
import { runTexts } from "./translateTexts";

export type PartialResult = { ok: true; message: string; added: number } | { ok: false; message: string };

export interface PartialActions {
  /**
   * Re-translates the areas of the current page. Gives the result to show, or null when the run
   * was cancelled while it waited (then nothing was added and nothing is to be shown).
   * `busyAtPress`: another task was already running when the run button was pressed.
   */
  runPartialRetranslate(options?: { busyAtPress?: boolean }): Promise<PartialResult | null>;
  /** The mode box's run button: the start line, the run, its message, and the mode's end on success. */
  handleRunPartialRetranslate(): Promise<void>;
}

const NO_CANVAS = "canvas 2d context unavailable";

async function pageImage(page: DocPage): Promise<string> {
  if (page.source.kind === "image") return base64OfDataUrl(page.source.dataUrl);
  const rendered = await renderPdfPageToDataUrl(page.source.doc, page.source.pageNum, 2);
  return base64OfDataUrl(rendered.dataUrl);
}

export function createPartialActions(set: SetState, get: () => AppState, env: StoreEnv, seat: () => RunSeat): PartialActions {
  const log = (content: string) => {
    get().pushMsg({ role: "system", content });
  };

  async function runPartialRetranslate(options: { busyAtPress?: boolean } = {}): Promise<PartialResult | null> {
    const t = runTexts(get().uiLang);
    const state = get();
    const areas = state.retranslateAreas;
    if (areas.length === 0) return { ok: false, message: t.partialNoArea };
    const busy = options.busyAtPress ?? (state.translating || state.busy || seat().running);
    const page = deriveDocumentView(state).currentPage;
    if (page === null || busy) return { ok: false, message: t.partialBusy };

    // The run is current from here: a cancel while the image is made or the answer awaited drops it.
    const run = seat().begin("partial");
    try {
      let imageB64: string;
      try {
        imageB64 = await pageImage(page);
      } catch (reason) {
        if (!run.current) return null;
        const text = errorText(reason);
        return { ok: false, message: text === NO_CANVAS ? NO_CANVAS : `❌ ${t.partialImageFailed}: ${text}` };
      }
      if (!run.current) return null;
      if (imageB64 === "") return { ok: false, message: t.partialNoImageData };

      const scale = pageScale(page.source.kind === "pdf-page");
      const regions = regionsOfAreas(areas, scale);
      set({ translating: true });
      const answer = await invoke("translate_image_regions", { imageB64, regions, targetLang: get().lang });
      if (!run.current) return null;
      const counts = { succeeded: answer?.succeeded ?? 0, failed: answer?.failed ?? 0, warnings: answer?.warnings ?? [] };
      const items = counts.succeeded > 0 ? itemsFromRegionPatches(answer?.patches ?? [], { scale, epochMs: env.now() }) : [];
      const outcome = partialResultMessage(runTexts(get().uiLang), counts, items.length);
      // With no region re-translated the mode and its areas stay for another try.
      if (!outcome.ok) return { ok: false, message: outcome.message };
      get().setItems((current) => [...current, ...items], page.id);
      return { ok: true, message: outcome.message, added: items.length };
    } catch (reason) {
      if (!run.current) return null;
      return { ok: false, message: `❌ ${errorText(reason)}` };
    } finally {
      if (seat().end(run)) set({ translating: false });
    }
  }

  async function handleRunPartialRetranslate() {
    const state = get();
    const busyAtPress = state.translating || state.busy || seat().running;
    log(runTexts(state.uiLang).partialStart(state.retranslateAreas.length));
    if (!busyAtPress) set({ translating: true });
    const result = await get().runPartialRetranslate({ busyAtPress });
    if (result === null) return;
    log(result.message);
    if (!busyAtPress) set({ translating: false });
    if (result.ok) get().exitPartialRetranslateMode();
  }

  return { runPartialRetranslate, handleRunPartialRetranslate };
}
