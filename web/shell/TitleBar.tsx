import { useEffect, useState, type MouseEvent, type ReactNode } from "react";
import { Minus, PictureInPicture2, Settings, Square, X } from "lucide-react";
import { invoke, isMaximized, report, startDragging, toggleMaximize } from "./bridge";
import { useTx } from "./I18nContext";

export interface TitleBarProps {
  onOpenSettings: () => void;
  isDockingEnabled?: boolean;
  onToggleDocking: () => void;
  /** Shown at the start of the right-hand group, left of the gear. */
  leftOfSettings?: ReactNode;
}

const MARK_BARS = [
  { height: 3, alpha: 0.3 },
  { height: 5, alpha: 0.48 },
  { height: 7, alpha: 0.66 },
  { height: 9, alpha: 0.84 },
];

// The close button has its own hover background; two hover backgrounds on one button would leave
// the winner to the order of the built style sheet.
const windowButtonBase =
  "flex h-full w-[38px] items-center justify-center text-white/25 transition-colors hover:text-white";
const windowButton = `${windowButtonBase} hover:bg-white/5`;

const DRAG_THRESHOLD_PX = 3;

/**
 * A press in the drag layer becomes a window move once the pointer travels with the button held;
 * a second press in quick succession toggles maximize. The move is handed to the window manager
 * only on travel: it takes the pointer grab, and a grab started on the first press of a double
 * click would swallow the second.
 */
function onDragLayerMouseDown(e: MouseEvent<HTMLDivElement>) {
  if (e.button !== 0) return;
  if (e.detail >= 2) {
    toggleMaximize().catch(() => {});
    return;
  }
  const startX = e.screenX;
  const startY = e.screenY;
  const stop = () => {
    window.removeEventListener("mousemove", onMove);
    window.removeEventListener("mouseup", stop);
  };
  const onMove = (move: globalThis.MouseEvent) => {
    if ((move.buttons & 1) === 0) return stop();
    if (Math.hypot(move.screenX - startX, move.screenY - startY) < DRAG_THRESHOLD_PX) return;
    stop();
    startDragging().catch(() => {});
  };
  window.addEventListener("mousemove", onMove);
  window.addEventListener("mouseup", stop);
}

export function TitleBar({ onOpenSettings, isDockingEnabled = false, onToggleDocking, leftOfSettings }: TitleBarProps) {
  const tx = useTx();
  const [maximized, setMaximized] = useState(false);

  useEffect(() => {
    let alive = true;
    const query = () => {
      isMaximized()
        .then((value) => {
          if (alive && typeof value === "boolean") setMaximized(value);
        })
        .catch(() => {});
    };
    query();
    window.addEventListener("resize", query);
    return () => {
      alive = false;
      window.removeEventListener("resize", query);
    };
  }, []);

  const onMaximize = () => {
    invoke("window_action", { action: maximized ? "unmaximize" : "maximize" })
      .then(() => setMaximized((m) => !m))
      .catch((text: unknown) => console.warn(`[TitleBar] window_action failed: ${String(text)}`));
  };

  const dockLabel = `${tx("도킹", "Dock", "ドック")} ${isDockingEnabled ? "ON" : "OFF"}`;
  const dockTitle = isDockingEnabled
    ? tx(
        "도킹 모드 ON — 다른 창 위에 떠 있는 영역 활성",
        "Docking ON — overlay area active above other windows",
        "ドッキング ON — 他のウィンドウの上に浮かぶエリアが有効",
      )
    : tx("도킹 모드 OFF — 클릭하여 켜기", "Docking OFF — click to enable", "ドッキング OFF — クリックで有効化");

  return (
    <div
      data-testid="title-bar"
      className="fixed inset-x-0 top-0 z-[9999] flex h-[28px] select-none items-center border-b border-[rgba(0,200,255,0.07)] bg-linear-to-r from-[#020609] via-[#050c16] to-[#020609]"
    >
      <div data-testid="drag-region" className="absolute inset-0" onMouseDown={onDragLayerMouseDown} />

      <div className="pointer-events-none relative ml-[12px] flex items-center">
        <div className="flex items-end gap-[2px]">
          {MARK_BARS.map(({ height, alpha }) => (
            <span
              key={height}
              className="block w-[2px] rounded-full"
              style={{ height, backgroundColor: `rgba(0,212,255,${alpha})` }}
            />
          ))}
        </div>
        <span className="ml-[8px] font-mono text-[11px] font-bold tracking-[0.28em] text-white/80">QORVEL</span>
        <span className="ml-[8px] font-mono text-[8px] tracking-[0.1em] text-white/30">MANGA TRANSLATOR</span>
      </div>

      <button
        type="button"
        data-testid="dock-button"
        title={dockTitle}
        onClick={onToggleDocking}
        className={`absolute left-1/2 top-0 flex h-full -translate-x-1/2 items-center gap-[6px] px-[12px] font-mono text-[11px] font-bold ${
          isDockingEnabled
            ? "bg-[rgba(74,222,128,0.18)] text-[rgba(187,247,208,0.95)]"
            : "bg-transparent text-[rgba(255,255,255,0.55)]"
        }`}
      >
        <PictureInPicture2 size={14} />
        <span>{dockLabel}</span>
      </button>

      <div className="relative ml-auto flex h-full items-center">
        {leftOfSettings}
        <button
          type="button"
          data-testid="settings-button"
          title={tx("설정", "Settings", "設定")}
          onClick={onOpenSettings}
          className="flex h-full w-[44px] items-center justify-center text-[rgba(125,211,252,0.95)] hover:bg-[#00b7d7]/15"
        >
          <Settings size={18} />
        </button>
        <button
          type="button"
          data-testid="minimize-button"
          onClick={() => report("window_action", { action: "minimize" })}
          className={windowButton}
        >
          <Minus size={11} />
        </button>
        <button
          type="button"
          data-testid="maximize-button"
          data-maximized={maximized}
          onClick={onMaximize}
          className={windowButton}
        >
          <Square size={9} />
        </button>
        <button
          type="button"
          data-testid="close-button"
          onClick={() => report("window_action", { action: "close" })}
          className={`${windowButtonBase} hover:bg-[#e40014]/80`}
        >
          <X size={11} />
        </button>
      </div>
    </div>
  );
}
