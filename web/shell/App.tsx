import { useEffect } from "react";
import { currentWindowLabel, invoke, report } from "./bridge";
import { I18nProvider } from "./I18nContext";
import { useAppStore, useAppStoreApi } from "./store";
import { Frame } from "./Frame";
import { OverlayLayer } from "../live/OverlayLayer";
import { startLiveWatchers } from "../live/liveWatchers";
import { useAccountRoot } from "../account/useAccountRoot";
import { SettingsDialogRoot } from "../settings/SettingsDialogRoot";
import { UpdateModal } from "../update/UpdateModal";
import { startPdfWorker } from "../document/load/pdfDocument";

/**
 * The root of the page. Both windows run the same start-up; once the window's label is known to
 * be "overlay" only the overlay layer is drawn, every other window keeps the frame.
 */
export function App() {
  const store = useAppStoreApi();
  const isOverlay = useAppStore((s) => s.isOverlay);
  const uiLang = useAppStore((s) => s.uiLang);
  const setUiLang = useAppStore((s) => s.setUiLang);
  const sidebarW = useAppStore((s) => s.sidebarW);
  const accessToken = useAppStore((s) => s.auth.session?.access_token ?? null);
  useAccountRoot();

  useEffect(() => {
    const { uiLang: initialUiLang, restoreLang, setIsOverlay } = store.getState();
    report("set_user_lang", { lang: initialUiLang.toLowerCase() });
    restoreLang();
    currentWindowLabel()
      .then((label) => {
        if (label === "overlay") setIsOverlay(true);
        else startPdfWorker();
      })
      .catch(() => startPdfWorker()); // no label: this window keeps the frame
  }, [store]);

  // Reports boxes_active at once and again whenever what it depends on changes.
  useEffect(() => startLiveWatchers(store), [store]);

  useEffect(() => {
    report("update_sidebar_width", { width: sidebarW });
  }, [sidebarW]);

  useEffect(() => {
    invoke("set_user_jwt", { jwt: accessToken }).catch((e: unknown) => console.error("[Auth] set_user_jwt failed:", e));
  }, [accessToken]);

  return (
    <I18nProvider uiLang={uiLang} setUiLang={setUiLang}>
      {isOverlay ? <OverlayLayer /> : <Frame />}
      {/* Mounted in both windows for the page's life; nothing of them shows in the overlay. */}
      <SettingsDialogRoot />
      <UpdateModal />
    </I18nProvider>
  );
}
