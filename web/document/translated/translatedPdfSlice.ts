// The translated PDF as the page offers it: the download and preview buttons' work, the preview
// dialog (a dialog of the dialog state, so it counts as an open dialog), and the translated PDF
// the viewer shows in PDF text mode (kept up to date by watchTranslatedPdf).
import type { PDFDocumentProxy } from "pdfjs-dist";
import type { AppState, SliceCreator } from "../../shell/store";
import { errorText } from "../../shell/errorText";
import { dialogOfKind } from "../../shell/dialogs/dialogSlice";
import { deriveDocumentView } from "../model/documentOps";
import { buildTranslatedPdfBytes, exportTexts, pdfBaseName, translatedPdfFileName, type BuildResult } from "../export";
import { downloadPdfBytes } from "./downloadPdfBytes";
import { exportLogTexts } from "./translatedTexts";

export interface ActionOutcome {
  ok: boolean;
  message: string;
}

export interface TranslatedPdfSlice {
  /** The renderer's document of the latest rebuilt translated PDF (PDF text mode), or null. */
  translatedPdfDoc: PDFDocumentProxy | null;
  /** PDF text mode with translated items in the active PDF, but no translated PDF shown yet. */
  pdfTextPreviewPreparing: boolean;
  exportingPdf: boolean;
  previewingPdf: boolean;

  /** The active file's translated PDF from the current state. */
  buildTranslatedPdf(): Promise<BuildResult>;
  /** Builds and downloads; the message is the log's line either way. */
  handleExportPdf(): Promise<ActionOutcome>;
  /** Opens the preview at once, builds, and hands it the bytes (or closes it on a refusal). */
  handlePreviewPdf(): Promise<ActionOutcome>;
  closePreview(): void;
  /** Downloads the previewed bytes under their name; nothing while they are being generated. */
  downloadFromPreview(): void;
  handleExportPdfClick(): Promise<void>;
  handlePreviewPdfClick(): Promise<void>;
  /** Shows `doc` as the translated PDF (or none); the one shown before is closed. */
  showTranslatedPdfDoc(doc: PDFDocumentProxy | null): void;
}

/** Whether the export buttons are offered: the active file is a PDF with kept bytes and translated items. */
export function exportAvailability(state: AppState): { canExportPdf: boolean; hasTranslatedItemsInActiveFile: boolean } {
  const { activeFileId } = deriveDocumentView(state);
  const file = activeFileId === null ? undefined : state.uploadedFiles.find((f) => f.id === activeFileId);
  const canExportPdf = file?.type === "pdf" && file.rawData !== undefined && file.rawData.length > 0;
  const hasTranslatedItemsInActiveFile =
    file !== undefined &&
    state.pages.some((page) => page.fileId === file.id && (state.pageItemsMap[page.id] ?? []).some((item) => item.text?.trim()));
  return { canExportPdf, hasTranslatedItemsInActiveFile };
}

/** The active file's name, for the preview's title while its PDF is being generated. */
function activeFileName(state: AppState): string | null {
  const { activeFileId } = deriveDocumentView(state);
  return state.uploadedFiles.find((f) => f.id === activeFileId)?.name ?? null;
}

export const createTranslatedPdfSlice: SliceCreator<TranslatedPdfSlice> = (set, get) => {
  const log = (content: string) => get().pushMsg({ role: "system", content });
  const texts = () => exportLogTexts(get().uiLang);

  /** The id of the preview dialog once it shows; null when it was closed or replaced first. */
  async function openedPreview(closed: () => boolean): Promise<number | null> {
    // The dialog opens once live mode's click-through is off, which never fails.
    for (;;) {
      const open = dialogOfKind(get().openDialog, "pdfPreview");
      if (open !== null) return open.id;
      if (closed()) return null;
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  }

  return {
    translatedPdfDoc: null,
    pdfTextPreviewPreparing: false,
    exportingPdf: false,
    previewingPdf: false,

    buildTranslatedPdf: () => {
      const s = get();
      return buildTranslatedPdfBytes({
        uploadedFiles: s.uploadedFiles,
        pages: s.pages,
        currentPageId: s.currentPageId,
        pageItemsMap: s.pageItemsMap,
        lang: s.lang,
        uiLang: s.uiLang,
      });
    },

    handleExportPdf: async () => {
      const result = await get().buildTranslatedPdf();
      if (!result.ok) return { ok: false, message: result.message };
      downloadPdfBytes(result.bytes, result.fileName);
      let message = texts().exportDone(result.itemCount, result.pageCount);
      if (result.leftOut > 0) message += `\n${exportTexts.leftOut(get().uiLang, result.leftOut)}`;
      return { ok: true, message };
    },

    handlePreviewPdf: async () => {
      const name = activeFileName(get());
      const baseName = pdfBaseName(name ?? "translated");
      let closed = false;
      void get()
        .showDialog("pdfPreview", { baseName, fileName: translatedPdfFileName(baseName, get().lang), pdfBytes: null })
        .then(() => {
          closed = true;
        });
      const ours = async () => {
        const id = await openedPreview(() => closed);
        return () => id !== null && dialogOfKind(get().openDialog, "pdfPreview")?.id === id;
      };
      let result: BuildResult;
      try {
        result = await get().buildTranslatedPdf();
      } catch (reason) {
        // A build that throws leaves no dialog waiting for bytes that never come.
        if ((await ours())()) get().answerDialog("pdfPreview", null);
        throw reason;
      }
      const stillOurs = await ours();
      if (!result.ok) {
        if (stillOurs()) get().answerDialog("pdfPreview", null);
        return { ok: false, message: result.message };
      }
      if (stillOurs()) get().updateDialog("pdfPreview", { pdfBytes: result.bytes, baseName: result.baseName, fileName: result.fileName });
      return { ok: true, message: texts().previewShown };
    },

    closePreview: () => get().answerDialog("pdfPreview", null),

    downloadFromPreview: () => {
      const open = dialogOfKind(get().openDialog, "pdfPreview");
      if (open === null || open.pdfBytes === null) return;
      downloadPdfBytes(open.pdfBytes, open.fileName);
    },

    handleExportPdfClick: async () => {
      if (get().exportingPdf || get().previewingPdf) return;
      set({ exportingPdf: true });
      log(texts().exportStart);
      try {
        const outcome = await get().handleExportPdf();
        log(outcome.message);
      } catch (reason) {
        log(texts().exportFailed(errorText(reason)));
      } finally {
        set({ exportingPdf: false });
      }
    },

    handlePreviewPdfClick: async () => {
      if (get().previewingPdf || get().exportingPdf) return;
      set({ previewingPdf: true });
      try {
        const outcome = await get().handlePreviewPdf();
        if (!outcome.ok) log(outcome.message);
      } catch (reason) {
        log(texts().previewFailed(errorText(reason)));
      } finally {
        set({ previewingPdf: false });
      }
    },

    showTranslatedPdfDoc: (doc) => {
      const previous = get().translatedPdfDoc;
      if (previous === doc) return;
      set({ translatedPdfDoc: doc });
      previous?.destroy().catch(() => {});
    },
  };
};
