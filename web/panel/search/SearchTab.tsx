import { useCallback } from "react";
import { useAppStoreApi } from "../../shell/store";
import { PanelUploadArea } from "../upload/PanelUploadArea";
import type { PanelTabProps } from "../panelTabs";
import { SearchMode } from "./SearchMode";

/** The search tab of the work panel: the file input and drop area (one file), then the search controls. */
export function SearchTab({ busy, fileName, setFileName }: PanelTabProps) {
  const store = useAppStoreApi();
  const ensureSignedIn = useCallback(() => store.getState().ensureSignedIn(), [store]);
  return (
    <div data-testid="search-tab" className="flex min-h-0 flex-1 flex-col">
      <div className="shrink-0 px-3 pt-3">
        <PanelUploadArea mode="search" busy={busy} fileName={fileName} setFileName={setFileName} />
      </div>
      <SearchMode ensureSignedIn={ensureSignedIn} />
    </div>
  );
}
