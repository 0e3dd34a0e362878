import { PanelUploadArea } from "../upload/PanelUploadArea";
import type { PanelTabProps } from "../panelTabs";

/** The search tab of the work panel: the file input and drop area (one file), then the search controls. */
export function SearchTab({ busy, fileName, setFileName }: PanelTabProps) {
  return (
    <div data-testid="search-tab" className="flex flex-col gap-3 px-3 py-3">
      <PanelUploadArea mode="search" busy={busy} fileName={fileName} setFileName={setFileName} />
    </div>
  );
}
