// The document held by the root: files, pages in display order, the current page, the boxes of
// every page, and the operations that load, rearrange and navigate them, with the confirm, choice
// and translate set-up questions that every part of the page asks through the dialog state. The
// rules themselves are the pure functions of documentOps; the boxes change only through setItems.
import type { PDFDocumentProxy } from "pdfjs-dist";
import type { SliceCreator } from "../../shell/store";
import { localize, type TxFunction } from "../../shell/i18n";
import { releaseMemorySoon } from "../../shell/memoryRelease";
import type { ChoiceOption, TranslateSetup } from "../../shell/dialogs/dialogSlice";
import {
  appendFile,
  appendPagesToFile,
  deleteFiles,
  deletePage,
  deriveDocumentView,
  moveById,
  orphanedPdfDocs,
  pageIdAtPosition,
  pageToShowAfterLoad,
  reorderFiles,
  setupRangeFor,
  type DeleteOutcome,
  type DocumentCore,
} from "./documentOps";
import { newId, type DocPage, type TranslateOptions, type UploadedFile } from "./records";
import { openPdfDocument } from "../load/pdfDocument";
import { renderPdfPageToDataUrl } from "../pdf/pdfRender";
import { base64OfDataUrl, decodeImageSize } from "../load/imageData";
import { loadFiles } from "../load/loadFiles";
import { readPdfMode, storePdfMode, type PdfProcessMode } from "../pdf/pdfMode";
import { loadImageGroup, type DecodedImage, type GroupEntry } from "../load/imageGroup";
import { decodePicture, rememberThumbnail } from "../load/imageThumbnail";
import { PICTURE_WORKERS } from "../load/pictureDecoder";

export type { ChoiceOption, TranslateSetup } from "../../shell/dialogs/dialogSlice";

export type ViewerMode = "single" | "grid";

export interface ConfirmOptions {
  title?: string;
  confirmLabel?: string;
  cancelLabel?: string;
}

export interface IngestResult {
  fileId: string;
  firstPageId: string;
}

export interface DocumentSlice extends DocumentCore {
  translateOptions: TranslateOptions;
  pdfProcessMode: PdfProcessMode;
  viewerMode: ViewerMode;

  setTranslateOptions(options: TranslateOptions): void;
  setPdfProcessMode(mode: PdfProcessMode): void;
  setViewerMode(mode: ViewerMode): void;
  /** Makes a page current (the views' "choose a page"); clears the marked regions on a change. */
  setCurrentPageId(pageId: string | null): void;

  handleImageLoaded(dataUrl: string, width: number, height: number, name?: string): string | null;
  handlePdfLoaded(doc: PDFDocumentProxy, name?: string, bytes?: Uint8Array): void;
  handleFilesLoaded(files: readonly File[]): Promise<void>;
  ingestImageDataUrl(dataUrl: string, fileName: string): Promise<IngestResult | null>;
  /**
   * The group's pages come in batches while the later images still load; `groupName` may name
   * the group after the number of its readable entries. `onFirstPage` hears of the first page
   * as soon as it is in.
   */
  ingestImagesAsGroup(
    entries: readonly GroupEntry[],
    groupName: string | ((readable: number) => string),
    onFirstPage?: (pageId: string) => void,
  ): Promise<(IngestResult & { failedNames: string[]; unreadableNames: string[] }) | null>;
  ingestPdfBuffer(bytes: Uint8Array, fileName: string): Promise<IngestResult | null>;

  handleReorderFiles(draggedId: string, targetId: string): void;
  handleReorderPage(draggedId: string, targetId: string): void;
  handleDeleteFiles(fileIds: readonly string[]): void;
  handleDeletePage(pageId: string): void;
  handleClear(): void;

  setGlobalPageIndex(n: number): void;
  handleNavigateToFile(fileId: string): void;
  setActivePageInFile(n: number): void;

  confirmAction(message: string, options?: ConfirmOptions): Promise<boolean>;
  chooseOption(message: string, options: readonly ChoiceOption[], extra?: { title?: string }): Promise<string | null>;
  setupTranslate(): Promise<TranslateSetup | null>;
  /** The set-up dialog: choose a file, which resets the range to all its pages. */
  setupChooseFile(fileId: string): void;
  /** The set-up dialog: set both ends of the range. */
  setupSetRange(fromPage: number, toPage: number): void;
  /** The set-up dialog's start (refused while the range is empty or the file gone) or cancel. */
  answerSetup(start: boolean): void;

  getCurrentPageBase64(): Promise<string>;
}

/** Images of a group read and decoded at once while it loads: one more than decode side by side. */
const GROUP_DECODES = PICTURE_WORKERS + 1;
/**
 * How long the group's pages gather before they are added together (the first come at once):
 * longer as the document grows, since every addition draws the views of all its pages again (and
 * in this engine each such frame repaints the whole window): a 300-page group comes in about a
 * dozen additions.
 */
const groupBatchMs = (taken: number) => Math.min(1500, 300 + 4 * taken);

function releasePdfDocs(docs: readonly PDFDocumentProxy[]) {
  for (const doc of docs) doc.destroy().catch(() => {});
}

export const createDocumentSlice: SliceCreator<DocumentSlice> = (set, get) => {
  const tx: TxFunction = (ko, en, jp) => localize(get().uiLang, ko, en, jp);

  /**
   * What is drawn on a page belongs to it: the marked regions go when another page becomes
   * current, and so does a partial re-translation with its areas.
   */
  function leavePage() {
    if (get().partialRetranslateMode) get().exitPartialRetranslateMode();
  }

  /** Applies a change of the document; clears what was drawn on the page when the current page changes. */
  function commit(change: Partial<DocumentCore>) {
    const pageChanged = change.currentPageId !== undefined && change.currentPageId !== get().currentPageId;
    set(pageChanged ? { ...change, regions: [] } : change);
    if (pageChanged) leavePage();
  }

  /** Makes a newly loaded page current; a load always clears the marked regions. */
  function showLoaded(pageId: string) {
    const pageChanged = pageId !== get().currentPageId;
    set({ currentPageId: pageId, regions: [] });
    if (pageChanged) leavePage();
  }

  function applyDelete(outcome: DeleteOutcome) {
    const before = get().pages;
    const { removedPageIds, ...core } = outcome;
    commit(core);
    if (removedPageIds.length > 0) get().dropHistories(removedPageIds);
    releasePdfDocs(orphanedPdfDocs(before, core.pages));
  }

  function append(file: UploadedFile, pages: DocPage[]) {
    set(appendFile(get(), file, pages));
  }

  function pdfFileAndPages(doc: PDFDocumentProxy, name: string, rawData: Uint8Array | undefined) {
    // The viewer and the strip both start with page 1: its page object comes from the worker while
    // the views are put up, not after.
    if (doc.numPages > 0) doc.getPage(1).catch(() => {});
    const file: UploadedFile = { id: newId("file"), name, type: "pdf", pageCount: doc.numPages, rawData };
    const pages: DocPage[] = Array.from({ length: doc.numPages }, (_, i) => ({
      id: newId("page"),
      fileId: file.id,
      pageNumInFile: i + 1,
      source: { kind: "pdf-page", doc, pageNum: i + 1 },
      width: 0,
      height: 0,
    }));
    return { file, pages };
  }

  return {
    uploadedFiles: [],
    pages: [],
    currentPageId: null,
    pageItemsMap: {},
    translateOptions: { makeBoxes: true, extractTranslate: true },
    pdfProcessMode: readPdfMode(),
    viewerMode: "single",

    setTranslateOptions: (translateOptions) => set({ translateOptions }),
    setPdfProcessMode: (pdfProcessMode) => {
      set({ pdfProcessMode });
      storePdfMode(pdfProcessMode);
    },
    setViewerMode: (viewerMode) => set({ viewerMode }),
    setCurrentPageId: (currentPageId) => {
      if (currentPageId !== null && !get().pages.some((page) => page.id === currentPageId)) return;
      commit({ currentPageId });
    },

    handleImageLoaded: (dataUrl, width, height, name = "image") => {
      if (get().translating) {
        console.log("[App] image load blocked — translating in progress");
        return null;
      }
      const file: UploadedFile = { id: newId("file"), name, type: "image", pageCount: 1 };
      const page: DocPage = {
        id: newId("page"),
        fileId: file.id,
        pageNumInFile: 1,
        source: { kind: "image", dataUrl },
        width,
        height,
      };
      append(file, [page]);
      showLoaded(page.id);
      return page.id;
    },

    handlePdfLoaded: (doc, name = "pdf", bytes) => {
      if (get().translating) {
        console.log("[App] pdf load blocked — translating in progress");
        return;
      }
      const { file, pages } = pdfFileAndPages(doc, name, bytes?.slice());
      append(file, pages);
      if (pages[0]) showLoaded(pages[0].id);
    },

    handleFilesLoaded: async (files) => {
      if (get().translating) return;
      const before = new Set(get().pages.map((page) => page.id));
      await loadFiles(files, {
        tx,
        confirmAction: get().confirmAction,
        chooseOption: get().chooseOption,
        ingestImageDataUrl: get().ingestImageDataUrl,
        ingestImagesAsGroup: get().ingestImagesAsGroup,
        ingestPdfBuffer: get().ingestPdfBuffer,
        showGrid: () => set({ viewerMode: "grid" }),
        // Called before the error notice. The members of a load come in one after another, and the
        // views show each as it arrives: the first page added may be deleted, or the document
        // cleared, before the last member is in.
        showFirstPage: (firstPageId) => {
          const current = pageToShowAfterLoad(get().pages, before, firstPageId);
          if (current !== null) showLoaded(current);
        },
      });
    },

    ingestImageDataUrl: async (dataUrl, fileName) => {
      let size: { width: number; height: number };
      try {
        size = await decodeImageSize(dataUrl);
      } catch {
        return null;
      }
      const file: UploadedFile = { id: newId("file"), name: fileName, type: "image", pageCount: 1 };
      const page: DocPage = {
        id: newId("page"),
        fileId: file.id,
        pageNumInFile: 1,
        source: { kind: "image", dataUrl },
        width: size.width,
        height: size.height,
      };
      append(file, [page]);
      return { fileId: file.id, firstPageId: page.id };
    },

    ingestImagesAsGroup: async (entries, groupName, onFirstPage) => {
      if (entries.length === 0) return null;
      const fileId = newId("file");
      const nameFor = typeof groupName === "string" ? () => groupName : groupName;
      let firstPageId = "";
      const pageOf = (image: DecodedImage) => {
        const source = { kind: "image" as const, dataUrl: image.dataUrl };
        if (image.thumbnail !== undefined) rememberThumbnail(source, image.thumbnail);
        return { id: newId("page"), fileId, source, width: image.width, height: image.height };
      };
      const outcome = await loadImageGroup(entries, {
        decode: decodePicture,
        concurrency: GROUP_DECODES,
        batchMs: groupBatchMs,
        now: () => performance.now(),
        take: (batch) => {
          if (firstPageId === "") {
            const pages = batch.map((image, i) => ({ ...pageOf(image), pageNumInFile: i + 1 }));
            append({ id: fileId, name: nameFor(entries.length), type: "image", pageCount: pages.length }, pages);
            firstPageId = pages[0]!.id;
            onFirstPage?.(firstPageId);
            return true;
          }
          const next = appendPagesToFile(get(), fileId, batch.map(pageOf));
          if (next === null) return false;
          set(next);
          return true;
        },
      });
      const failedNames = outcome.failed;
      const unreadableNames = outcome.unreadable;
      if (firstPageId === "") return { fileId: "", firstPageId: "", failedNames, unreadableNames };
      // Named at first after all its entries; an entry that could not be read does not count.
      const readable = entries.length - unreadableNames.length;
      if (!outcome.stopped && readable !== entries.length) {
        const name = nameFor(readable);
        set({ uploadedFiles: get().uploadedFiles.map((f) => (f.id === fileId ? { ...f, name } : f)) });
      }
      return { fileId, firstPageId, failedNames, unreadableNames };
    },

    ingestPdfBuffer: async (bytes, fileName) => {
      try {
        const rawData = bytes.slice();
        const doc = await openPdfDocument(rawData);
        const { file, pages } = pdfFileAndPages(doc, fileName, rawData);
        append(file, pages);
        return { fileId: file.id, firstPageId: pages[0]?.id ?? "" };
      } catch (error) {
        console.error("[ingestPdfBuffer]", fileName, error);
        return null;
      }
    },

    handleReorderFiles: (draggedId, targetId) => {
      const state = get();
      if (state.translating) return;
      const next = reorderFiles(state.uploadedFiles, state.pages, draggedId, targetId);
      if (next) set(next);
    },

    handleReorderPage: (draggedId, targetId) => {
      const state = get();
      if (state.translating) return;
      const pages = moveById(state.pages, draggedId, targetId);
      if (pages) set({ pages });
    },

    handleDeleteFiles: (fileIds) => {
      const state = get();
      if (state.translating) return;
      applyDelete(deleteFiles(state, fileIds));
      releaseMemorySoon();
    },

    handleDeletePage: (pageId) => {
      const outcome = deletePage(get(), pageId);
      if (outcome) applyDelete(outcome);
    },

    handleClear: () => {
      const docs = orphanedPdfDocs(get().pages, []);
      set({ uploadedFiles: [], pages: [], currentPageId: null, pageItemsMap: {}, regions: [], boxesHidden: false });
      get().exitPartialRetranslateMode();
      get().dropHistories("all");
      releasePdfDocs(docs);
      releaseMemorySoon();
    },

    setGlobalPageIndex: (n) => {
      const id = pageIdAtPosition(get().pages, n);
      if (id !== null) commit({ currentPageId: id });
    },

    handleNavigateToFile: (fileId) => {
      const first = get().pages.find((page) => page.fileId === fileId);
      if (first) commit({ currentPageId: first.id });
    },

    setActivePageInFile: (n) => {
      const { activeFileId } = deriveDocumentView(get());
      const target = get().pages.find((page) => page.fileId === activeFileId && page.pageNumInFile === n);
      if (target) commit({ currentPageId: target.id });
    },

    confirmAction: (message, options = {}) =>
      get().showDialog("confirm", {
        title: options.title,
        message,
        confirmLabel: options.confirmLabel ?? tx("확인", "OK", "OK"),
        cancelLabel: options.cancelLabel ?? tx("취소", "Cancel", "キャンセル"),
      }),

    chooseOption: (message, options, extra = {}) =>
      get().showDialog("choice", { title: extra.title, message, options: [...options] }),

    setupTranslate: async () => {
      const state = get();
      const { activeFileId } = deriveDocumentView(state);
      const file = state.uploadedFiles.find((f) => f.id === activeFileId) ?? state.uploadedFiles[0];
      if (!file) return null;
      return get().showDialog("translateSetup", setupRangeFor(state, file));
    },

    setupChooseFile: (fileId) => {
      const file = get().uploadedFiles.find((f) => f.id === fileId);
      if (file) get().updateDialog("translateSetup", setupRangeFor(get(), file));
    },

    setupSetRange: (fromPage, toPage) => get().updateDialog("translateSetup", { fromPage, toPage }),

    answerSetup: (start) => {
      const open = get().openDialog;
      if (open?.kind !== "translateSetup") return;
      if (!start) {
        get().answerDialog("translateSetup", null);
        return;
      }
      const fileExists = get().uploadedFiles.some((f) => f.id === open.selectedFileId);
      if (!fileExists || open.toPage - open.fromPage + 1 < 1) return;
      get().answerDialog("translateSetup", { fileId: open.selectedFileId, fromPage: open.fromPage, toPage: open.toPage });
    },

    getCurrentPageBase64: async () => {
      const { currentPage } = deriveDocumentView(get());
      if (!currentPage) return "";
      if (currentPage.source.kind === "image") return base64OfDataUrl(currentPage.source.dataUrl);
      const rendered = await renderPdfPageToDataUrl(currentPage.source.doc, currentPage.source.pageNum, 2);
      return base64OfDataUrl(rendered.dataUrl);
    },
  };
};
