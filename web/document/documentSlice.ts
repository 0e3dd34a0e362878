// The document held by the root: files, pages in display order, the current page, the boxes of
// every page, and the operations that load, rearrange and navigate them, with the three dialogs
// that every part of the page uses for its questions.
import type { PDFDocumentProxy } from "pdfjs-dist";
import type { AppState, SliceCreator } from "../shell/store";
import { localize, type TxFunction } from "../shell/i18n";
import { ensureClickThroughOffForDialog } from "../live/clickThrough";
import {
  deleteFiles,
  deletePage,
  deriveDocumentView,
  moveById,
  pageIdAtPosition,
  reorderFiles,
  type DeleteOutcome,
  type DocumentCore,
} from "./documentOps";
import { newId, type DocPage, type PageItem, type TranslateOptions, type UploadedFile } from "./records";
import { clearedRegions, clearPeersForEmptyDocument, dropUndoHistories, isTranslating } from "./peers";
import { openPdfDocument } from "./pdfDocument";
import { renderPdfPageToDataUrl } from "./pdfRender";
import { base64OfDataUrl, decodeImageSize } from "./imageData";
import { loadFiles } from "./loadFiles";
import { readPdfMode, storePdfMode, type PdfProcessMode } from "./pdfMode";

export type ViewerMode = "single" | "grid";

export interface ConfirmOptions {
  title?: string;
  confirmLabel?: string;
  cancelLabel?: string;
}

export interface ChoiceOption {
  label: string;
  value: string;
  primary?: boolean;
}

export interface ConfirmState {
  open: boolean;
  title?: string;
  message: string;
  confirmLabel: string;
  cancelLabel: string;
  answer?: (value: boolean) => void;
}

export interface ChoiceState {
  open: boolean;
  title?: string;
  message: string;
  options: ChoiceOption[];
  answer?: (value: string | null) => void;
}

export interface TranslateSetup {
  fileId: string;
  fromPage: number;
  toPage: number;
}

export interface TranslateSetupState {
  open: boolean;
  selectedFileId: string;
  fromPage: number;
  toPage: number;
  currentPageInFile: number;
  answer?: (value: TranslateSetup | null) => void;
}

export interface IngestResult {
  fileId: string;
  firstPageId: string;
}

export interface DocumentSlice extends DocumentCore {
  translateOptions: TranslateOptions;
  pdfProcessMode: PdfProcessMode;
  viewerMode: ViewerMode;
  confirmState: ConfirmState;
  choiceState: ChoiceState;
  translateSetupState: TranslateSetupState;

  setTranslateOptions(options: TranslateOptions): void;
  setPdfProcessMode(mode: PdfProcessMode): void;
  setViewerMode(mode: ViewerMode): void;
  /** Makes a page current (the views' "choose a page"); clears the marked regions on a change. */
  setCurrentPageId(pageId: string | null): void;
  /** Replaces the boxes of one page (the undoable editing lives with the text boxes). */
  setPageItems(pageId: string, items: PageItem[]): void;

  handleImageLoaded(dataUrl: string, width: number, height: number, name?: string): string | null;
  handlePdfLoaded(doc: PDFDocumentProxy, name?: string, bytes?: Uint8Array): void;
  handleFilesLoaded(files: readonly File[]): Promise<void>;
  ingestImageDataUrl(dataUrl: string, fileName: string): Promise<IngestResult | null>;
  ingestImagesAsGroup(
    entries: readonly { dataUrl: string; name: string }[],
    groupName: string,
  ): Promise<(IngestResult & { failedNames: string[] }) | null>;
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
  answerConfirm(value: boolean): void;
  chooseOption(message: string, options: readonly ChoiceOption[], extra?: { title?: string }): Promise<string | null>;
  answerChoice(value: string | null): void;
  setupTranslate(): Promise<TranslateSetup | null>;
  setupChooseFile(fileId: string): void;
  setupSetRange(fromPage: number, toPage: number): void;
  answerSetup(start: boolean): void;

  getCurrentPageBase64(): Promise<string>;
}

const CLOSED_CONFIRM: ConfirmState = { open: false, message: "", confirmLabel: "", cancelLabel: "" };
const CLOSED_CHOICE: ChoiceState = { open: false, message: "", options: [] };
const CLOSED_SETUP: TranslateSetupState = { open: false, selectedFileId: "", fromPage: 1, toPage: 1, currentPageInFile: 1 };

/** The open PDF documents that no remaining page uses any more. */
function orphanedPdfDocs(before: readonly DocPage[], after: readonly DocPage[]): PDFDocumentProxy[] {
  const docsOf = (pages: readonly DocPage[]) =>
    new Set(pages.flatMap((page) => (page.source.kind === "pdf-page" ? [page.source.doc] : [])));
  const kept = docsOf(after);
  return [...docsOf(before)].filter((doc) => !kept.has(doc));
}

function releasePdfDocs(docs: readonly PDFDocumentProxy[]) {
  for (const doc of docs) doc.destroy().catch(() => {});
}

export const createDocumentSlice: SliceCreator<DocumentSlice> = (set, get) => {
  const tx: TxFunction = (ko, en, jp) => localize(get().uiLang, ko, en, jp);

  /** Applies a change of the document; clears the marked regions when the current page changes. */
  function commit(change: Partial<AppState>) {
    const state = get();
    const pageChanged = change.currentPageId !== undefined && change.currentPageId !== state.currentPageId;
    set({ ...change, ...(pageChanged ? clearedRegions(state) : {}) });
  }

  function applyDelete(outcome: DeleteOutcome) {
    const before = get().pages;
    const { removedPageIds, ...core } = outcome;
    commit(core);
    dropUndoHistories(get(), removedPageIds);
    releasePdfDocs(orphanedPdfDocs(before, core.pages));
  }

  function appendFile(file: UploadedFile, pages: DocPage[]) {
    const state = get();
    set({ uploadedFiles: [...state.uploadedFiles, file], pages: [...state.pages, ...pages] });
  }

  function pdfFileAndPages(doc: PDFDocumentProxy, name: string, rawData: Uint8Array | undefined) {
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

  async function openDialog<T>(open: (answer: (value: T) => void) => void): Promise<T> {
    await ensureClickThroughOffForDialog().catch(() => {});
    return new Promise<T>((resolve) => open(resolve));
  }

  return {
    uploadedFiles: [],
    pages: [],
    currentPageId: null,
    pageItemsMap: {},
    translateOptions: { makeBoxes: true, extractTranslate: true },
    pdfProcessMode: readPdfMode(),
    viewerMode: "single",
    confirmState: CLOSED_CONFIRM,
    choiceState: CLOSED_CHOICE,
    translateSetupState: CLOSED_SETUP,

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
    setPageItems: (pageId, items) => set({ pageItemsMap: { ...get().pageItemsMap, [pageId]: items } }),

    handleImageLoaded: (dataUrl, width, height, name = "image") => {
      if (isTranslating(get())) {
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
      appendFile(file, [page]);
      set({ currentPageId: page.id, ...clearedRegions(get()) });
      return page.id;
    },

    handlePdfLoaded: (doc, name = "pdf", bytes) => {
      if (isTranslating(get())) {
        console.log("[App] pdf load blocked — translating in progress");
        return;
      }
      const { file, pages } = pdfFileAndPages(doc, name, bytes?.slice());
      appendFile(file, pages);
      if (pages[0]) set({ currentPageId: pages[0].id, ...clearedRegions(get()) });
    },

    handleFilesLoaded: async (files) => {
      if (isTranslating(get())) return;
      const before = new Set(get().pages.map((page) => page.id));
      const firstPageId = await loadFiles(files, {
        tx,
        confirmAction: get().confirmAction,
        chooseOption: get().chooseOption,
        ingestImageDataUrl: get().ingestImageDataUrl,
        ingestImagesAsGroup: get().ingestImagesAsGroup,
        ingestPdfBuffer: get().ingestPdfBuffer,
        showGrid: () => set({ viewerMode: "grid" }),
      });
      if (firstPageId === null) return;
      // The members of a load come in one after another, and the views show each as it arrives: the
      // first page added may be deleted, or the document cleared, before the last member is in.
      const { pages } = get();
      const current = pages.some((page) => page.id === firstPageId)
        ? firstPageId
        : pages.find((page) => !before.has(page.id))?.id;
      if (current !== undefined) set({ currentPageId: current, ...clearedRegions(get()) });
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
      appendFile(file, [page]);
      return { fileId: file.id, firstPageId: page.id };
    },

    ingestImagesAsGroup: async (entries, groupName) => {
      if (entries.length === 0) return null;
      const fileId = newId("file");
      const decoded = await Promise.allSettled(entries.map((entry) => decodeImageSize(entry.dataUrl)));
      const failedNames: string[] = [];
      const pages: DocPage[] = [];
      decoded.forEach((result, i) => {
        const entry = entries[i]!;
        if (result.status === "rejected") {
          failedNames.push(entry.name);
          return;
        }
        pages.push({
          id: newId("page"),
          fileId,
          pageNumInFile: pages.length + 1,
          source: { kind: "image", dataUrl: entry.dataUrl },
          width: result.value.width,
          height: result.value.height,
        });
      });
      if (pages.length === 0) return { fileId: "", firstPageId: "", failedNames };
      appendFile({ id: fileId, name: groupName, type: "image", pageCount: pages.length }, pages);
      return { fileId, firstPageId: pages[0]!.id, failedNames };
    },

    ingestPdfBuffer: async (bytes, fileName) => {
      try {
        const rawData = bytes.slice();
        const doc = await openPdfDocument(rawData);
        const { file, pages } = pdfFileAndPages(doc, fileName, rawData);
        appendFile(file, pages);
        return { fileId: file.id, firstPageId: pages[0]?.id ?? "" };
      } catch (error) {
        console.error("[ingestPdfBuffer]", fileName, error);
        return null;
      }
    },

    handleReorderFiles: (draggedId, targetId) => {
      const state = get();
      if (isTranslating(state)) return;
      const next = reorderFiles(state.uploadedFiles, state.pages, draggedId, targetId);
      if (next) set(next);
    },

    handleReorderPage: (draggedId, targetId) => {
      const state = get();
      if (isTranslating(state)) return;
      const pages = moveById(state.pages, draggedId, targetId);
      if (pages) set({ pages });
    },

    handleDeleteFiles: (fileIds) => {
      const state = get();
      if (isTranslating(state)) return;
      applyDelete(deleteFiles(state, fileIds));
    },

    handleDeletePage: (pageId) => {
      const outcome = deletePage(get(), pageId);
      if (outcome) applyDelete(outcome);
    },

    handleClear: () => {
      const state = get();
      const docs = orphanedPdfDocs(state.pages, []);
      set({
        uploadedFiles: [],
        pages: [],
        currentPageId: null,
        pageItemsMap: {},
        ...clearedRegions(state),
        ...clearPeersForEmptyDocument(state),
      });
      dropUndoHistories(get(), "all");
      releasePdfDocs(docs);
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
      openDialog<boolean>((answer) => {
        get().confirmState.answer?.(false); // a dialog that is replaced answers "no" to its caller
        set({
          confirmState: {
            open: true,
            title: options.title,
            message,
            confirmLabel: options.confirmLabel ?? tx("확인", "OK", "OK"),
            cancelLabel: options.cancelLabel ?? tx("취소", "Cancel", "キャンセル"),
            answer,
          },
        });
      }),

    answerConfirm: (value) => {
      const { answer } = get().confirmState;
      set({ confirmState: CLOSED_CONFIRM });
      answer?.(value);
    },

    chooseOption: (message, options, extra = {}) =>
      openDialog<string | null>((answer) => {
        get().choiceState.answer?.(null);
        set({ choiceState: { open: true, title: extra.title, message, options: [...options], answer } });
      }),

    answerChoice: (value) => {
      const { answer } = get().choiceState;
      set({ choiceState: CLOSED_CHOICE });
      answer?.(value);
    },

    setupTranslate: async () => {
      const state = get();
      const { activeFileId } = deriveDocumentView(state);
      const file = state.uploadedFiles.find((f) => f.id === activeFileId) ?? state.uploadedFiles[0];
      if (!file) return null;
      return openDialog<TranslateSetup | null>((answer) => {
        get().translateSetupState.answer?.(null);
        set({ translateSetupState: { open: true, ...setupRangeFor(get(), file), answer } });
      });
    },

    setupChooseFile: (fileId) => {
      const file = get().uploadedFiles.find((f) => f.id === fileId);
      if (!file) return;
      set({ translateSetupState: { ...get().translateSetupState, ...setupRangeFor(get(), file) } });
    },

    setupSetRange: (fromPage, toPage) => set({ translateSetupState: { ...get().translateSetupState, fromPage, toPage } }),

    answerSetup: (start) => {
      const setup = get().translateSetupState;
      const fileExists = get().uploadedFiles.some((f) => f.id === setup.selectedFileId);
      if (start && (!fileExists || setup.toPage - setup.fromPage + 1 < 1)) return;
      set({ translateSetupState: CLOSED_SETUP });
      setup.answer?.(start ? { fileId: setup.selectedFileId, fromPage: setup.fromPage, toPage: setup.toPage } : null);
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

/** The setup dialog's file and range for one file: the whole file, and where the current page is. */
function setupRangeFor(state: AppState, file: UploadedFile) {
  const { currentPage } = deriveDocumentView(state);
  return {
    selectedFileId: file.id,
    fromPage: 1,
    toPage: file.pageCount,
    currentPageInFile: currentPage?.fileId === file.id ? currentPage.pageNumInFile : 1,
  };
}
