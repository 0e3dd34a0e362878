// The translated PDF's parts that live for the page's life in the main window: the preview
// dialog, the background rebuild for the viewer, and the log line of a download that failed.
import { useEffect } from "react";
import { useAppStore, useAppStoreApi } from "../../shell/store";
import { listen } from "../../shell/bridge";
import { dialogOfKind } from "../../shell/dialogs/dialogSlice";
import { PdfPreviewModal } from "./PdfPreviewModal";
import { exportLogTexts } from "./translatedTexts";
import { watchTranslatedPdf } from "./watchTranslatedPdf";

/** The event the shell dispatches when a download could not be saved. */
export const DOWNLOAD_FAILED_EVENT = "download://failed";

function useDownloadFailures() {
  const store = useAppStoreApi();
  useEffect(() => {
    let stop: (() => void) | null = null;
    let gone = false;
    listen(DOWNLOAD_FAILED_EVENT, (payload) => {
      const p = (payload ?? {}) as { fileName?: unknown; error?: unknown };
      const s = store.getState();
      s.pushMsg({
        role: "system",
        content: exportLogTexts(s.uiLang).downloadFailed(String(p.fileName ?? ""), String(p.error ?? "")),
      });
    })
      .then((unlisten) => {
        if (gone) unlisten();
        else stop = unlisten;
      })
      .catch(() => {}); // outside the program nothing downloads through the shell
    return () => {
      gone = true;
      stop?.();
    };
  }, [store]);
}

export function TranslatedPdfRoot() {
  const store = useAppStoreApi();
  const preview = useAppStore((s) => dialogOfKind(s.openDialog, "pdfPreview"));
  const closePreview = useAppStore((s) => s.closePreview);
  const downloadFromPreview = useAppStore((s) => s.downloadFromPreview);
  useEffect(() => watchTranslatedPdf(store), [store]);
  useDownloadFailures();
  return (
    <PdfPreviewModal
      open={preview !== null}
      pdfBytes={preview?.pdfBytes ?? null}
      fileName={preview?.fileName ?? ""}
      onClose={closePreview}
      onDownload={downloadFromPreview}
    />
  );
}
