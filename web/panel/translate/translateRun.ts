// The translate runs of the work panel as store actions: one run of the current page (the PDF text
// road, the translation road with its slices, the boxes-only road), the batch over a page range,
// the run button's road through the set-up dialog, and the cancel. Every road holds its run from
// the seat and writes nothing once that run is no longer current.
import type { AppState, SetState, StoreEnv } from "../../shell/store";
import { invoke } from "../../shell/bridge";
import { errorText } from "../../shell/errorText";
import { deriveDocumentView, pagesOfFile } from "../../document/model/documentOps";
import type { DocPage } from "../../document/model/records";
import { runPdfTextRoad } from "../../document/pdf/pdfTextRoad";
import { renderPagePicture } from "../../document/pdf/pdfRender";
import { toggleItemVisibility } from "../../document/boxes/listRules";
import { batchEstimateMinutes, batchRange } from "./batchRules";
import { itemsFromBoxes, itemsFromPatches, pageScale, type CloudPatch } from "./runItems";
import type { Run, RunSeat } from "./runIdentity";
import { cutPageImage } from "./sliceImage";
import { langLabel, runTexts, secondsText, type RunTexts } from "./translateTexts";

/** Pauses of the run button and the batch; tests may shorten them. */
export const runPauses = {
  afterFileChange: 200,
  afterPageChange: 200,
  imagePage: 500,
  pdfPoll: 50,
  pdfPolls: 40,
};

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export interface TranslateActions {
  runTranslate(force?: boolean): Promise<void>;
  runMultiPageTranslate(fromPage: number, toPage: number, fileId?: string): Promise<void>;
  /** The run button: one page straight away, else through the set-up dialog; in live mode a fresh capture. */
  handleRunClick(): Promise<void>;
  /** The batch box's start: asks with the estimate, then runs the batch over the active file. */
  handleBatchClick(): Promise<void>;
  handleCancel(): void;
  triggerCancel(): void;
  handleItemDoubleClick(itemId: string): void;
}

export function createTranslateActions(set: SetState, get: () => AppState, env: StoreEnv, seat: RunSeat): TranslateActions {
  const texts = (): RunTexts => runTexts(get().uiLang);
  const log = (content: string) => {
    get().pushMsg({ role: "system", content });
  };

  /** Writes the page's items and the result lines, unless the run was cancelled or overtaken. */
  function whenCurrent(run: Run, write: () => void) {
    if (run.current) write();
  }

  async function translationRoad(run: Run, page: DocPage, b64: string, startedAt: number) {
    const t = texts();
    const { translateOptions, lang } = get();
    log(t.translationStart(translateOptions.makeBoxes ? t.labelBoxes : t.labelExtract, langLabel(lang)));
    const cut = await cutPageImage(b64);
    const count = cut.plan.length;
    if (count > 1 && run.current) log(t.sliced(count));
    let warning = "";
    let model = "";
    const patches: CloudPatch[] = [];
    try {
      let slice = cut.slice(0);
      for (let i = 0; i < count; i++) {
        // A cancelled run sends no further slice: its answers would only be dropped.
        if (!run.current) return;
        if (count > 1) log(t.slice(i + 1, count, slice.yOffset));
        const request = invoke("translate_image_b64", { imageB64: slice.b64, targetLang: lang });
        // The next slice is cut and encoded while this one is out.
        if (i + 1 < count) {
          try {
            slice = cut.slice(i + 1);
          } catch (reason) {
            request.catch(() => {});
            throw reason;
          }
        }
        const answer = await request;
        if (warning === "" && typeof answer?.warning === "string") warning = answer.warning;
        const sliceModel = answer?.stats?.model;
        if (typeof sliceModel === "string" && sliceModel !== "") model = sliceModel;
        const yOffset = cut.plan[i]!.yOffset;
        for (const patch of answer?.patches ?? []) patches.push({ ...patch, y: (patch.y ?? 0) + yOffset });
      }
    } finally {
      cut.release();
    }
    whenCurrent(run, () => {
      if (warning !== "") log(t.warning(warning));
      const items = itemsFromPatches(patches, {
        scale: pageScale(page.source.kind === "pdf-page"),
        visible: get().translateOptions.makeBoxes,
        epochMs: env.now(),
      });
      get().setItems(items, page.id);
      log(t.translationResult(secondsText(env.now() - startedAt), items.length, model.includes("V2") ? " · V2" : ""));
    });
  }

  async function boxesRoad(run: Run, page: DocPage, b64: string, startedAt: number) {
    const t = texts();
    log(t.boxesStart);
    const answer = await invoke("detect_boxes_only", { imageB64: b64 });
    whenCurrent(run, () => {
      const items = itemsFromBoxes(answer?.boxes ?? [], { scale: pageScale(page.source.kind === "pdf-page"), epochMs: env.now() });
      get().setItems(items, page.id);
      log(t.boxesResult(secondsText(env.now() - startedAt), items.length));
    });
  }

  async function runTranslate(force = false) {
    if (!get().ensureSignedIn()) return;
    const t = texts();
    const state = get();
    if (seat.running || state.translating || state.busy) return log(t.busy);
    const page = deriveDocumentView(state).currentPage;
    if (page === null) return log(t.nothingLoaded);
    const { makeBoxes, extractTranslate } = state.translateOptions;
    if (!makeBoxes && !extractTranslate) return log(t.noOption);
    const earlier = state.pageItemsMap[page.id] ?? [];
    if (!force && earlier.length > 0) return log(t.pageHasItems);
    if (force && earlier.length > 0) state.setItems([], page.id);

    const run = seat.begin("translate");
    get().onTranslateStart();
    const startedAt = env.now();
    try {
      if (page.source.kind === "pdf-page" && get().pdfProcessMode === "text") {
        const { doc, pageNum } = page.source;
        await runPdfTextRoad({
          pdfDoc: doc,
          pageNum,
          lang: get().lang,
          uiLang: get().uiLang,
          makeBoxes,
          pushMsg: (entry) => get().pushMsg(entry),
          onItemsChange: (items) => {
            if (run.current) get().setItems(items, page.id);
          },
          onTranslateDone: () => {
            if (run.current) get().onTranslateDone();
          },
          onTranslateError: () => {
            if (run.current) get().onTranslateError();
          },
          isCurrent: () => run.current,
          startedAt,
          now: env.now,
        });
        return;
      }
      const b64 = await get().getCurrentPageBase64();
      if (makeBoxes && !extractTranslate) await boxesRoad(run, page, b64, startedAt);
      else await translationRoad(run, page, b64, startedAt);
      if (run.current) get().onTranslateDone();
    } catch (reason) {
      if (run.current) {
        log(t.error(errorText(reason)));
        get().onTranslateError();
      }
    } finally {
      seat.end(run);
    }
  }

  /** Shows page `pageNum` of a file; nothing when the file has no such page. */
  function showPageOfFile(fileId: string, pageNum: number) {
    const page = pageOfFile(fileId, pageNum);
    if (page) get().setCurrentPageId(page.id);
  }

  function pageOfFile(fileId: string, pageNum: number): DocPage | undefined {
    return get().pages.find((p) => p.fileId === fileId && p.pageNumInFile === pageNum);
  }

  /**
   * Renders the batch's next page, and its PNG, once the page under way is rendered: its picture
   * is then ready when the batch turns to it, for the viewer and the run alike, and the render
   * takes place while the page under way waits for its answer. A failure is left to that page's
   * own run, which renders again and reports it.
   */
  async function renderAhead(current: DocPage | undefined, next: DocPage | undefined) {
    if (current?.source.kind !== "pdf-page" || next?.source.kind !== "pdf-page" || get().pdfProcessMode === "text") return;
    try {
      await renderPagePicture(current.source.doc, current.source.pageNum);
      (await renderPagePicture(next.source.doc, next.source.pageNum)).png();
    } catch {
      // The page's own run reports it.
    }
  }

  function isCurrentPage(fileId: string, pageNum: number) {
    const page = deriveDocumentView(get()).currentPage;
    return page !== null && page.fileId === fileId && page.pageNumInFile === pageNum;
  }

  async function runMultiPageTranslate(fromPage: number, toPage: number, fileId?: string) {
    if (!get().ensureSignedIn()) return;
    const t = texts();
    const id = fileId ?? deriveDocumentView(get()).activeFileId;
    const file = get().uploadedFiles.find((f) => f.id === id);
    const range = batchRange(fromPage, toPage, pagesOfFile(get().pages, id).length);
    if (file === undefined || !range.ok) return log(t.rangeError);
    log(t.batchStart(range.from, range.to, range.total));
    let count = 0;
    for (let p = range.from, k = 1; p <= range.to; p += 1, k += 1) {
      showPageOfFile(file.id, p);
      if (file.type === "pdf") {
        for (let polls = 0; polls < runPauses.pdfPolls && !isCurrentPage(file.id, p); polls += 1) await pause(runPauses.pdfPoll);
      } else {
        await pause(runPauses.imagePage);
      }
      log(texts().batchPage(k, range.total, p));
      const run = get().runTranslate(true);
      if (p < range.to) void renderAhead(pageOfFile(file.id, p), pageOfFile(file.id, p + 1));
      await run;
      count += 1;
    }
    log(texts().batchEnd(count));
  }

  async function handleRunClick() {
    if (!get().ensureSignedIn()) return;
    if (get().scanOn) return get().handleCaptureTranslate();
    const state = get();
    const view = deriveDocumentView(state);
    if (state.uploadedFiles.length <= 1 && view.totalPagesInFile <= 1) return get().runTranslate();
    const setup = await get().setupTranslate();
    if (setup === null) return;
    if (setup.fileId !== deriveDocumentView(get()).activeFileId) {
      get().handleNavigateToFile(setup.fileId);
      await pause(runPauses.afterFileChange);
    }
    if (setup.toPage - setup.fromPage + 1 === 1) {
      showPageOfFile(setup.fileId, setup.fromPage);
      await pause(runPauses.afterPageChange);
      return get().runTranslate(true);
    }
    return get().runMultiPageTranslate(setup.fromPage, setup.toPage, setup.fileId);
  }

  async function handleBatchClick() {
    const state = get();
    const t = texts();
    const from = state.batchFromPage;
    const to = state.batchToPage;
    const count = Math.max(0, to - from + 1);
    const yes = await state.confirmAction(t.batchConfirm(from, to, count, batchEstimateMinutes(count)), {
      title: t.batchConfirmTitle,
      confirmLabel: t.batchConfirmStart,
      cancelLabel: t.batchConfirmCancel,
    });
    if (yes) await get().runMultiPageTranslate(from, to);
  }

  function handleCancel() {
    const { pendingId } = get();
    if (pendingId !== null) {
      get().removeMsg(pendingId);
      get().setPending(null);
    }
    seat.retire();
    set({ busy: false, translating: false });
    log(texts().cancelled);
  }

  return {
    runTranslate,
    runMultiPageTranslate,
    handleRunClick,
    handleBatchClick,
    handleCancel,
    triggerCancel: () => get().cancelHandler?.(),
    handleItemDoubleClick: (itemId) => get().setItems((items) => toggleItemVisibility(items, itemId)),
  };
}
