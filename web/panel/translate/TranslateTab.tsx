import { PanelUploadArea } from "../upload/PanelUploadArea";
import type { PanelTabProps } from "../panelTabs";

/** The translate tab of the work panel: the file input and drop area, then the translate controls. */
export function TranslateTab({ busy, fileName, setFileName }: PanelTabProps) {
  return (
    <div data-testid="translate-tab" className="flex flex-col gap-3 px-3 py-3">
      <PanelUploadArea mode="translate" busy={busy} fileName={fileName} setFileName={setFileName} />
    </div>
  );
}
