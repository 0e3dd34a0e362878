import { useModalOpenReport } from "../live/useModalOpenReport";
import { useAppStore } from "../shell/store";
import { SettingsModal } from "./SettingsModal";

/** The settings dialog bound to the root state; its open state is counted in the layout state. */
export function SettingsDialogRoot() {
  const showSettings = useAppStore((s) => s.showSettings);
  const setShowSettings = useAppStore((s) => s.setShowSettings);
  const capturePath = useAppStore((s) => s.capturePath);
  const setCapturePath = useAppStore((s) => s.setCapturePath);
  const syncAppLang = useAppStore((s) => s.syncAppLang);
  const setSyncAppLang = useAppStore((s) => s.setSyncAppLang);
  const setShowContact = useAppStore((s) => s.setShowContact);

  useModalOpenReport(showSettings);

  return (
    <SettingsModal
      open={showSettings}
      onClose={() => setShowSettings(false)}
      capturePath={capturePath}
      onCapturePathChange={setCapturePath}
      onOpenContact={() => setShowContact(true)}
      syncAppLang={syncAppLang}
      onSyncAppLangChange={setSyncAppLang}
    />
  );
}
