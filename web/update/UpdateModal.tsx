import { useEffect, useReducer, useRef } from "react";
import { ExternalLink, X } from "lucide-react";
import { checkForUpdate, downloadAndInstall, restartApp } from "../shell/bridge";
import { errorText } from "../shell/errorText";
import { appSettings } from "../shell/appSettings";
import { useTx } from "../shell/I18nContext";
import { openExternal } from "../shell/openExternal";
import { useAppStore } from "../shell/store";
import { pageStorage } from "../shell/pageStorage";
import {
  INITIAL_UPDATE_STATE,
  RESTART_DELAY_MS,
  isSnoozed,
  progressPercent,
  storeSnooze,
  updateReducer,
  type UpdateProgress,
} from "./updateState";

export interface UpdateModalProps {
  /** The clock (tests). */
  now?: () => number;
}

function ProgressBar({ progress }: { progress: UpdateProgress }) {
  const tx = useTx();
  const percent = progressPercent(progress);
  return (
    <div>
      <div className="h-[6px] overflow-hidden rounded-full" style={{ background: "rgba(255,255,255,0.08)" }}>
        <div
          data-testid="update-progress-fill"
          className="h-full rounded-full"
          style={{
            width: `${percent ?? 40}%`,
            background: "rgba(91,141,255,0.85)",
            animation: percent === null ? "qorvel-update-pulse 1.5s ease-in-out infinite" : undefined,
          }}
        />
      </div>
      <div data-testid="update-progress-text" className="mt-2 text-center font-mono text-[11px] text-white/50">
        {percent === null ? tx("진행 중...", "In progress...", "進行中…") : `${percent}%`}
      </div>
    </div>
  );
}

/** Offers a newer version once per page life and installs it on request. */
export function UpdateModal({ now = Date.now }: UpdateModalProps) {
  const tx = useTx();
  const isOverlay = useAppStore((s) => s.isOverlay);
  const [state, dispatch] = useReducer(updateReducer, INITIAL_UPDATE_STATE);
  const checked = useRef(false);
  const running = useRef(false);

  useEffect(() => {
    if (checked.current) return;
    checked.current = true;
    if (isSnoozed(pageStorage(), now())) return;
    checkForUpdate()
      .then((update) => {
        if (update) dispatch({ type: "found", update });
      })
      .catch((e: unknown) => console.warn("[Updater] check failed (silent):", e));
  }, []);

  const startUpdate = async () => {
    if (state.update === null || running.current) return;
    running.current = true;
    dispatch({ type: "start" });
    try {
      await downloadAndInstall((event) => dispatch({ type: "download", event }));
      dispatch({ type: "installed" });
      setTimeout(() => {
        restartApp().catch(() => {});
      }, RESTART_DELAY_MS);
    } catch (e) {
      console.error("[Updater] install failed:", e);
      dispatch({ type: "failed", error: errorText(e) });
    } finally {
      running.current = false;
    }
  };

  const snooze = () => {
    storeSnooze(pageStorage(), now());
    dispatch({ type: "snooze" });
  };

  const manualDownload = async () => {
    const failure = await openExternal(appSettings().manualDownloadUrl);
    if (failure !== null) dispatch({ type: "openFailed", error: failure });
  };

  if (state.phase === "idle" || isOverlay) return null;

  const titles = {
    available: tx("새 버전 사용 가능", "New version available", "新しいバージョンが利用可能"),
    downloading: tx("다운로드 중...", "Downloading...", "ダウンロード中…"),
    installing: tx("설치 중...", "Installing...", "インストール中…"),
    done: tx("업데이트 완료 — 재시작 중", "Update complete — restarting", "アップデート完了 — 再起動中"),
    error: tx("자동 업데이트 실패", "Auto-update failed", "自動アップデート失敗"),
  } as const;
  const closable = state.phase === "available" || state.phase === "error";

  return (
    <div
      data-testid="update-modal"
      data-phase={state.phase}
      className="fixed inset-0 flex items-center justify-center"
      style={{ zIndex: 10000, background: "rgba(0,0,0,0.6)", backdropFilter: "blur(4px)", WebkitBackdropFilter: "blur(4px)" }}
    >
      <style>{"@keyframes qorvel-update-pulse{0%,100%{opacity:1}50%{opacity:0.35}}"}</style>
      <div
        role="dialog"
        aria-modal="true"
        data-testid="update-box"
        className="relative rounded-[12px] text-white shadow-2xl"
        style={{ width: 440, maxWidth: "92vw", padding: 24, background: "rgba(20,22,30,0.96)", border: "1px solid rgba(91,141,255,0.25)" }}
      >
        {closable && (
          <button
            type="button"
            data-testid="update-close"
            aria-label={tx("닫기", "Close", "閉じる")}
            className="absolute right-3 top-3 rounded p-1 text-white/40 hover:bg-white/5 hover:text-white"
            onClick={snooze}
          >
            <X size={16} />
          </button>
        )}
        <div className="mb-4 flex items-center gap-3">
          <div className="flex items-center justify-center rounded-[8px] p-1.5" style={{ background: "rgba(91,141,255,0.18)" }}>
            <img src="/qorvel-logo.png" alt="" width={28} height={28} style={{ width: 28, height: 28 }} />
          </div>
          <div>
            <div data-testid="update-title" className="text-[15px] font-semibold">
              {titles[state.phase]}
            </div>
            {state.update && (
              <div data-testid="update-versions" className="text-[12px] text-white/50">
                {`v${state.update.currentVersion} → v${state.update.version}`}
              </div>
            )}
          </div>
        </div>

        {state.phase === "available" && (
          <>
            {state.update?.body && (
              <div
                data-testid="update-notes"
                className="mb-4 overflow-y-auto whitespace-pre-wrap rounded-[6px] p-3 text-[12px] text-white/70"
                style={{ maxHeight: 128, background: "rgba(255,255,255,0.04)" }}
              >
                {state.update.body}
              </div>
            )}
            <div className="flex gap-2">
              <button
                type="button"
                data-testid="update-now"
                className="flex-1 rounded-[6px] px-4 py-2 text-[13px] font-semibold"
                style={{ background: "rgba(91,141,255,0.85)" }}
                onClick={() => void startUpdate()}
              >
                {tx("지금 업데이트", "Update now", "今すぐアップデート")}
              </button>
              <button type="button" data-testid="update-later" className="rounded-[6px] bg-white/10 px-4 py-2 text-[13px] hover:bg-white/15" onClick={snooze}>
                {tx("나중에", "Later", "後で")}
              </button>
            </div>
            <div className="mt-3 text-center text-[11px] text-white/40">
              {tx("자동 다운로드가 안 되면", "If auto-update fails,", "自動ダウンロードできない場合は")}{" "}
              <button type="button" data-testid="update-direct" className="inline-flex items-center gap-0.5 underline" onClick={() => void manualDownload()}>
                {tx("직접 받기", "download directly", "直接ダウンロード")}
                <ExternalLink size={10} />
              </button>
            </div>
          </>
        )}

        {(state.phase === "downloading" || state.phase === "installing") && <ProgressBar progress={state.progress} />}

        {state.phase === "done" && (
          <div data-testid="update-done-text" className="text-[13px] text-white/70">
            {tx("잠시 후 앱이 새 버전으로 다시 시작됩니다.", "The app will restart with the new version shortly.", "まもなく新しいバージョンで再起動します。")}
          </div>
        )}

        {state.phase === "error" && (
          <>
            <div className="text-[13px] text-white/70">
              {tx(
                "자동 업데이트가 실패했어요. 아래 링크에서 직접 받아 설치하실 수 있습니다.",
                "Auto-update failed. You can download and install manually below.",
                "自動アップデートに失敗しました。下のリンクから直接ダウンロードできます。",
              )}
            </div>
            {state.error !== "" && (
              <div data-testid="update-error" className="mt-3 break-all font-mono text-[12px] text-red-400">
                {state.error}
              </div>
            )}
            <div className="mt-4 flex gap-2">
              <button
                type="button"
                data-testid="update-manual"
                className="inline-flex flex-1 items-center justify-center gap-1 rounded-[6px] px-4 py-2 text-[13px] font-semibold"
                style={{ background: "rgba(91,141,255,0.85)" }}
                onClick={() => void manualDownload()}
              >
                {tx("수동 다운로드", "Manual download", "手動ダウンロード")}
                <ExternalLink size={12} />
              </button>
              <button type="button" data-testid="update-error-close" className="rounded-[6px] bg-white/10 px-4 py-2 text-[13px] hover:bg-white/15" onClick={snooze}>
                {tx("닫기", "Close", "閉じる")}
              </button>
            </div>
          </>
        )}
      </div>
    </div>
  );
}
