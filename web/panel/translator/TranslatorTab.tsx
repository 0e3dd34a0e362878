import { useCallback } from "react";
import { useAppStoreApi } from "../../shell/store";
import type { PanelTabProps } from "../panelTabs";
import { TranslatorPanel } from "./TranslatorPanel";

/** The text translator's tab: it fills the panel below the tabs (it has no upload area). */
export function TranslatorTab(_props: PanelTabProps) {
  const store = useAppStoreApi();
  const ensureSignedIn = useCallback(() => store.getState().ensureSignedIn(), [store]);
  return (
    <div data-testid="translator-tab" className="flex min-h-0 flex-1 flex-col">
      <TranslatorPanel ensureSignedIn={ensureSignedIn} />
    </div>
  );
}
