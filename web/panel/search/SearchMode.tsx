import { useMemo, useState } from "react";
import { pageStorage } from "../../shell/pageStorage";
import { useAppStore, useAppStoreApi } from "../../shell/store";
import { PanelLog } from "../log/PanelLog";
import { runSearch, runSimilarImage, type SearchHost } from "./searchRun";
import { storeSearchHost } from "./searchHost";
import { readSearchSubType, storeSearchSubType, tierOf, type SearchSubType } from "./searchTexts";
import { SearchInputRow } from "./SearchInputRow";
import { SearchPanel } from "./SearchPanel";

export interface SearchModeProps {
  ensureSignedIn(): boolean;
  /** A capture of the viewer area for a search in live mode (the default asks the shell). */
  liveCapture?: () => Promise<string>;
  /** Receives the panel's ready actions (the similar-image action has no control of its own). */
  onActions?: (actions: SearchActions) => void;
}

export interface SearchActions {
  runSearch(question: string, includeRegions?: boolean, tier?: string): Promise<void>;
  runSimilarImage(keyword: string): Promise<void>;
  handleCancel(): void;
}

/**
 * The search mode of the work panel: kind and regions, the shown log, the question row. Its busy
 * flag, pending entry and cancel are the panel's run state in the store, shared with the other tabs.
 */
export function SearchMode({ ensureSignedIn, liveCapture, onActions }: SearchModeProps) {
  const store = useAppStoreApi();
  const [subType, setSubType] = useState<SearchSubType>(() => readSearchSubType(pageStorage()));
  const [userInput, setUserInput] = useState("");
  const busy = useAppStore((s) => s.busy);
  const pending = useAppStore((s) => s.pendingId !== null);

  const host: SearchHost = useMemo(() => storeSearchHost(store, { ensureSignedIn, liveCapture }), [store, ensureSignedIn, liveCapture]);

  const actions = useMemo<SearchActions>(
    () => ({
      runSearch: (question, includeRegions, tier) => runSearch(host, question, includeRegions, tier),
      runSimilarImage: (keyword) => runSimilarImage(host, keyword),
      handleCancel: () => store.getState().handleCancel(),
    }),
    [host, store],
  );
  onActions?.(actions);

  const setSearchSubTypeAndPersist = (next: SearchSubType) => {
    setSubType(next);
    storeSearchSubType(pageStorage(), next);
  };

  const handleSubmit = () => {
    const question = userInput.trim();
    if (question === "" || store.getState().busy) return;
    setUserInput("");
    void actions.runSearch(question, true, tierOf(subType));
  };

  return (
    <div data-testid="search-mode" className="flex min-h-0 flex-1 flex-col">
      <SearchPanel subType={subType} onSubTypeChange={setSearchSubTypeAndPersist} />
      <PanelLog mode="search" subType={subType} />
      <SearchInputRow
        value={userInput}
        onChange={setUserInput}
        onSubmit={handleSubmit}
        onCancel={actions.handleCancel}
        busy={busy}
        pending={pending}
        subType={subType}
      />
    </div>
  );
}
