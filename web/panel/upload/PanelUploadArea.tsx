import { useCallback } from "react";
import { useShallow } from "zustand/react/shallow";
import { pagesOfFile } from "../../document/model/documentOps";
import { FileList } from "../../document/pages/FileList";
import { decodeImageSize, readAsDataUrl } from "../../document/load/imageData";
import { openPdfDocument } from "../../document/load/pdfDocument";
import { useTx } from "../../shell/I18nContext";
import { useAppStore, useAppStoreApi, type AppState } from "../../shell/store";
import { FileDropArea } from "./FileDropArea";
import { logSystem } from "./panelLog";
import { handleUpload, uploadTexts, type PanelMode, type UploadDeps } from "./uploadFlow";

export interface PanelUploadAreaProps {
  mode: PanelMode;
  /** The panel's busy flag (a search or a capture runs). */
  busy: boolean;
  fileName: string | null;
  setFileName(name: string | null): void;
}

/** What the drop area shows of the document: the current page's place in its file. */
function uploadView(s: AppState) {
  const current = s.pages.find((page) => page.id === s.currentPageId) ?? null;
  const fileId = current?.fileId ?? null;
  return {
    hasContent: s.pages.length > 0,
    isPdf: current?.source.kind === "pdf-page",
    activeFileId: fileId,
    totalPagesInFile: pagesOfFile(s.pages, fileId).length,
    pageIndexInFile: current?.pageNumInFile ?? 1,
  };
}

/** The drop area with its file input and, below it, the file list: the upload part of a tab. */
export function PanelUploadArea({ mode, busy, fileName, setFileName }: PanelUploadAreaProps) {
  const tx = useTx();
  const store = useAppStoreApi();
  const translating = useAppStore((s) => s.translating);
  const hasFiles = useAppStore((s) => s.uploadedFiles.length > 0);
  // Only what the drop area shows is selected, never the page list itself: this component's
  // handlers live on in React's copy of its previous render, and a list held there would keep a
  // cleared document's pages from ever being collected.
  const view = useAppStore(useShallow(uploadView));
  const isPdf = view.isPdf;
  const locked = translating || busy;

  const onFiles = useCallback(
    (files: File[]) => {
      const deps: UploadDeps<Awaited<ReturnType<typeof openPdfDocument>>> = {
        tx,
        mode,
        isBusy: () => store.getState().translating || busy,
        hasFiles: () => store.getState().uploadedFiles.length > 0,
        isScanOn: () => store.getState().scanOn,
        ensureScanOffForUpload: () => store.getState().ensureScanOffForUpload(),
        confirmAction: (message, options) => store.getState().confirmAction(message, options),
        onClear: () => store.getState().handleClear(),
        onFilesLoaded: (list) => store.getState().handleFilesLoaded(list),
        onImageLoaded: (dataUrl, width, height, name) => void store.getState().handleImageLoaded(dataUrl, width, height, name),
        onPdfLoaded: (doc, name, bytes) => store.getState().handlePdfLoaded(doc, name, bytes),
        openPdf: (bytes) => openPdfDocument(bytes),
        readAsDataUrl,
        decodeImageSize,
        log: (text) => logSystem(store, text),
        setFileName,
      };
      void handleUpload(files, deps);
    },
    [store, tx, mode, busy, setFileName],
  );

  return (
    <div data-testid="panel-upload" className="flex flex-col gap-2">
      <FileDropArea
        multiple={mode === "translate"}
        locked={locked}
        isPdf={isPdf}
        hasContent={view.hasContent}
        fileName={fileName}
        totalPages={view.totalPagesInFile}
        currentPageIndex={view.pageIndexInFile}
        onFiles={onFiles}
        onLockedClick={() => logSystem(store, uploadTexts.busyClick(tx))}
        onClearAll={() => {
          store.getState().handleClear();
          setFileName(null);
        }}
      />
      {hasFiles && <UploadedFileList activeFileId={view.activeFileId} disabled={locked} />}
    </div>
  );
}

/** The file list, selecting the files itself: the list goes when the files do, and with it
 * React's copy of its last render (a PDF file keeps its bytes). */
function UploadedFileList({ activeFileId, disabled }: { activeFileId: string | null; disabled: boolean }) {
  const store = useAppStoreApi();
  const uploadedFiles = useAppStore((s) => s.uploadedFiles);
  return (
    <FileList
      uploadedFiles={uploadedFiles}
      activeFileId={activeFileId}
      disabled={disabled}
      onDeleteFiles={(ids) => store.getState().handleDeleteFiles(ids)}
      onReorderFiles={(dragged, target) => store.getState().handleReorderFiles(dragged, target)}
      onNavigateToFile={(id) => store.getState().handleNavigateToFile(id)}
    />
  );
}
