import { useCallback, useMemo, useRef, useState } from "react";
import { useAppStoreApi } from "../../shell/store";
import { PanelLog } from "../log/PanelLog";
import { runSearch, runSimilarImage, type SearchHost } from "./searchRun";
import { storeSearchHost } from "./searchHost";
import { readSearchSubType, storeSearchSubType, tierOf, type SearchSubType } from "./searchTexts";
import { SearchInputRow } from "./SearchInputRow";
import { SearchPanel } from "./SearchPanel";

function localStorageOrNone(): Storage | undefined {
  try {
    return typeof localStorage === "undefined" ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

export interface SearchModeProps {
  busy: boolean;
  setBusy(on: boolean): void;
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

/** The search mode of the work panel: kind and regions, the shown log, the question row. */
export function SearchMode({ busy, setBusy, ensureSignedIn, liveCapture, onActions }: SearchModeProps) {
  const store = useAppStoreApi();
  const [subType, setSubType] = useState<SearchSubType>(() => readSearchSubType(localStorageOrNone()));
  const [userInput, setUserInput] = useState("");
  const [pendingId, setPendingIdState] = useState<string | null>(null);
  const pendingIdRef = useRef<string | null>(null);
  const busyRef = useRef(busy);
  busyRef.current = busy;

  const setPending = useCallback((id: string | null) => {
    pendingIdRef.current = id;
    setPendingIdState(id);
  }, []);

  const host: SearchHost = useMemo(
    () =>
      storeSearchHost(
        store,
        {
          setBusy: (on) => {
            busyRef.current = on;
            setBusy(on);
          },
          pendingId: () => pendingIdRef.current,
          setPending,
        },
        { ensureSignedIn, liveCapture },
      ),
    [store, setBusy, setPending, ensureSignedIn, liveCapture],
  );

  const handleCancel = useCallback(() => {
    const id = pendingIdRef.current;
    if (id !== null) {
      host.removeMsg(id);
      setPending(null);
    }
    host.setBusy(false);
    host.setTranslating(false);
  }, [host, setPending]);

  const actions = useMemo<SearchActions>(
    () => ({
      runSearch: (question, includeRegions, tier) => runSearch(host, question, includeRegions, tier),
      runSimilarImage: (keyword) => runSimilarImage(host, keyword),
      handleCancel,
    }),
    [host, handleCancel],
  );
  onActions?.(actions);

  const setSearchSubTypeAndPersist = (next: SearchSubType) => {
    setSubType(next);
    storeSearchSubType(localStorageOrNone(), next);
  };

  const handleSubmit = () => {
    const question = userInput.trim();
    if (question === "" || busyRef.current) return;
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
        pending={pendingId !== null}
        subType={subType}
      />
    </div>
  );
}
