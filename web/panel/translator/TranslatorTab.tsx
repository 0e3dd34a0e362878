import type { PanelTabProps } from "../panelTabs";

/** The text translator's tab: it fills the panel below the tabs (it has no upload area). */
export function TranslatorTab(_props: PanelTabProps) {
  return <div data-testid="translator-tab" className="flex min-h-0 flex-1 flex-col px-3 py-3" />;
}
