import { Splitter } from "./Splitter";
import { TitleBar } from "./TitleBar";
import { useAppStore } from "./store";
import { DocumentDialogs } from "./dialogs/DocumentDialogs";
import { ItemKeys } from "../document/boxes/ItemKeys";
import { DocumentGridSlot, DocumentThumbnailStrip } from "./FrameSlots";
import { AccountButtonSlot } from "../account/AccountButtonSlot";
import { AccountDialogs } from "../account/AccountDialogs";
import { ChatPanel } from "../panel/ChatPanel";
import { DocumentViewerSlot } from "../document/viewer/DocumentViewer";
import { WorkOverlay } from "../panel/translate/WorkOverlay";
import { TranslatedPdfRoot } from "../document/translated/TranslatedPdfRoot";

/** The application frame: title bar, dialogs, and the body row of viewer, splitter and work panel. */
export function Frame() {
  const sidebarW = useAppStore((s) => s.sidebarW);
  const transparent = useAppStore((s) => s.scanOn || s.isDockingEnabled);
  const isDockingEnabled = useAppStore((s) => s.isDockingEnabled);
  const toggleDocking = useAppStore((s) => s.toggleDocking);
  const setShowSettings = useAppStore((s) => s.setShowSettings);

  return (
    <div
      data-testid="frame"
      className="flex h-full w-full select-none flex-col pt-[28px] font-sans"
      style={{
        backgroundColor: transparent ? "rgba(10,13,18,0)" : "rgba(10,13,18,1)",
        transition: "background-color 0.5s ease-in-out",
      }}
    >
      <div className="relative z-50">
        <TitleBar onOpenSettings={() => setShowSettings(true)} isDockingEnabled={isDockingEnabled} onToggleDocking={toggleDocking} leftOfSettings={<AccountButtonSlot />} />
      </div>

      {/* Dialogs in front of the body row: settings, PDF preview, sign-in, update. */}
      <AccountDialogs />
      <TranslatedPdfRoot />

      <div className="flex min-h-0 flex-1 overflow-hidden">
        {/* The page thumbnail strip goes first here while there is more than one page. */}
        <DocumentThumbnailStrip />
        <div data-testid="viewer-area" className="relative min-w-0 flex-1">
          <DocumentViewerSlot />
          <DocumentGridSlot />
        </div>
        <Splitter />
        <div
          data-testid="work-panel"
          className="h-full shrink-0"
          style={{ width: sidebarW, boxShadow: "-8px 0 40px rgba(0,0,0,0.7)" }}
        >
          <ChatPanel />
        </div>
      </div>

      {/* Over everything: the confirm, choice and translate-setup dialogs and the work overlay. */}
      <DocumentDialogs />
      <WorkOverlay />
      <ItemKeys />
    </div>
  );
}
