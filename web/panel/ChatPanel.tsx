import { useState, type ReactNode } from "react";
import { Languages, Search } from "lucide-react";
import { useI18n } from "../shell/I18nContext";
import { useAppStore, useAppStoreApi } from "../shell/store";
import { MODE_TABS, type PanelMode, type PanelTabProps } from "./panelTabs";
import { SearchTab } from "./search/SearchTab";
import { TranslateTab } from "./translate/TranslateTab";
import { TranslatorTab } from "./translator/TranslatorTab";
import { useCancelRegistration } from "./translate/useCancelRegistration";
import { LiveControls } from "../live/LiveControls";

const TAB_COMPONENTS: Record<PanelMode, (props: PanelTabProps) => ReactNode> = {
  search: SearchTab,
  translate: TranslateTab,
  translator: TranslatorTab,
};

/** The work panel: the mode tabs and the current mode's tab. */
export function ChatPanel() {
  const { t } = useI18n();
  const store = useAppStoreApi();
  const translating = useAppStore((s) => s.translating);
  const mode = useAppStore((s) => s.mode);
  const setMode = useAppStore((s) => s.setMode);
  const busy = useAppStore((s) => s.busy);
  const setBusy = useAppStore((s) => s.setBusy);
  useCancelRegistration();
  const [fileName, setFileName] = useState<string | null>(null);
  const Tab = TAB_COMPONENTS[mode];

  // A mode tab leaves live mode first; the mode changes without waiting for the shell.
  const choose = (next: PanelMode) => {
    if (store.getState().scanOn) void store.getState().handleScanToggle(false);
    setMode(next);
  };

  return (
    <div
      data-testid="chat-panel"
      data-mode={mode}
      className="flex h-full flex-col text-white"
      style={{ background: "rgba(15,17,21,0.94)", backdropFilter: "blur(20px)", WebkitBackdropFilter: "blur(20px)" }}
    >
      <div role="tablist" className="grid shrink-0 grid-cols-3 border-b border-white/[0.06]">
        {MODE_TABS.map((tab) => {
          const current = tab.id === mode;
          const Icon = tab.icon === "search" ? Search : Languages;
          return (
            <button
              key={tab.id}
              type="button"
              role="tab"
              aria-selected={current}
              data-testid={`mode-tab-${tab.id}`}
              disabled={translating || busy}
              onClick={() => choose(tab.id)}
              className="flex flex-col items-center gap-1 py-2 font-mono text-[12px] font-semibold transition-colors disabled:cursor-not-allowed"
              style={{
                background: current ? "rgba(255,255,255,0.04)" : "transparent",
                borderBottom: `2px solid ${current ? tab.colour : "transparent"}`,
                color: current ? tab.colour : "rgba(255,255,255,0.5)",
              }}
            >
              <Icon size={17} style={{ color: current ? tab.colour : "rgba(255,255,255,0.4)" }} />
              {t(tab.labelKey)}
            </button>
          );
        })}
      </div>
      {mode !== "translator" && (
        <div className="shrink-0 px-3 pt-3">
          <LiveControls />
        </div>
      )}
      <div className="flex min-h-0 flex-1 flex-col overflow-y-auto">
        <Tab busy={busy} setBusy={setBusy} fileName={fileName} setFileName={setFileName} />
      </div>
    </div>
  );
}
