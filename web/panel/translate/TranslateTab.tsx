import { PanelUploadArea } from "../upload/PanelUploadArea";
import { PanelLog } from "../log/PanelLog";
import type { PanelTabProps } from "../panelTabs";
import { TranslateControls } from "./TranslateControls";

/** The translate tab of the work panel: the file input and drop area, then the translate controls and the log. */
export function TranslateTab({ busy, fileName, setFileName }: PanelTabProps) {
  return (
    <div data-testid="translate-tab" className="flex min-h-0 flex-1 flex-col overflow-y-auto">
      <div className="flex shrink-0 flex-col gap-3 px-3 py-3">
        <PanelUploadArea mode="translate" busy={busy} fileName={fileName} setFileName={setFileName} />
        <TranslateControls />
      </div>
      {/* The controls are never cut short; the log keeps a readable height and the tab scrolls. */}
      <div className="flex min-h-[220px] flex-1 flex-col">
        <PanelLog mode="translate" subType="normal" />
      </div>
    </div>
  );
}
