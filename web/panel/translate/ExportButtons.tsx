// The translated-PDF buttons of the translate tab: preview and download, side by side.
import { useMemo } from "react";
import { Download, Eye, Loader2 } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import { useAppStore } from "../../shell/store";
import { useI18n } from "../../shell/I18nContext";
import { exportAvailability } from "../../document/translated/translatedPdfSlice";
import { exportButtonTexts } from "../../document/translated/translatedTexts";

const button =
  "flex flex-1 items-center justify-center gap-1.5 rounded-md px-2 py-2 text-[12px] font-semibold text-[#0f1115] transition-opacity disabled:cursor-not-allowed disabled:opacity-40";

/** Shown while the active file is a PDF with kept bytes and a page of it has translated text. */
export function ExportButtons() {
  const { uiLang } = useI18n();
  const t = useMemo(() => exportButtonTexts(uiLang), [uiLang]);
  const s = useAppStore(
    useShallow((state) => ({
      ...exportAvailability(state),
      exporting: state.exportingPdf,
      previewing: state.previewingPdf,
      translating: state.translating,
      exportClick: state.handleExportPdfClick,
      previewClick: state.handlePreviewPdfClick,
    })),
  );
  if (!s.canExportPdf || !s.hasTranslatedItemsInActiveFile) return null;
  const busy = s.exporting || s.previewing || s.translating;
  const spinner = <Loader2 size={13} className="shrink-0 animate-spin" />;
  return (
    <div data-testid="export-buttons" className="flex gap-1.5">
      <button
        type="button"
        data-testid="export-preview"
        title={t.previewTip}
        className={button}
        style={{ background: "rgba(34,211,238,0.85)" }}
        disabled={busy}
        onClick={() => void s.previewClick()}
      >
        {s.previewing ? spinner : <Eye size={13} className="shrink-0" />}
        {s.previewing ? t.working : t.preview}
      </button>
      <button
        type="button"
        data-testid="export-download"
        title={t.downloadTip}
        className={button}
        style={{ background: "rgba(52,211,153,0.85)" }}
        disabled={busy}
        onClick={() => void s.exportClick()}
      >
        {s.exporting ? spinner : <Download size={13} className="shrink-0" />}
        {s.exporting ? t.working : t.download}
      </button>
    </div>
  );
}
