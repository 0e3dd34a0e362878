// Top-left controls: the thumbnail strip's switch, −, the percentage field, + and the reset.
import { Minus, PanelLeftClose, PanelLeftOpen, Plus } from "lucide-react";
import { useTx } from "../../shell/I18nContext";
import { EditableNumber } from "../../shell/controls/EditableNumber";
import { zoomFromPercent, zoomIn, zoomOut, zoomPercent } from "./geometry";

export interface ZoomControlsProps {
  zoom: number;
  setZoom(zoom: number): void;
  /** The strip's switch shows only when there is more than one page. */
  canToggleSidebar: boolean;
  showSidebar: boolean;
  toggleSidebar(): void;
  /** Laid out but not shown (nor reachable); see the viewer. */
  hidden?: boolean;
}

const BUTTON = "flex h-7 min-w-7 items-center justify-center rounded-md px-1.5 text-slate-200 hover:bg-white/10";

export function ZoomControls({ zoom, setZoom, canToggleSidebar, showSidebar, toggleSidebar, hidden = false }: ZoomControlsProps) {
  const tx = useTx();
  const stripLabel = showSidebar
    ? tx("썸네일 사이드바 숨기기", "Hide thumbnail sidebar", "サムネイルサイドバーを隠す")
    : tx("썸네일 사이드바 보이기", "Show thumbnail sidebar", "サムネイルサイドバーを表示");
  return (
    <div
      data-testid={hidden ? undefined : "zoom-controls"}
      aria-hidden={hidden}
      className="absolute left-[12px] top-[12px] z-30 flex items-center gap-1 rounded-lg border border-white/10 bg-[#161b22]/90 p-1 text-xs shadow-lg"
      style={hidden ? { visibility: "hidden" } : undefined}
      onMouseDown={(e) => e.stopPropagation()}
      onClick={(e) => e.stopPropagation()}
    >
      {canToggleSidebar && (
        <button type="button" className={BUTTON} title={stripLabel} aria-label={stripLabel} onClick={toggleSidebar}>
          {showSidebar ? <PanelLeftClose size={15} /> : <PanelLeftOpen size={15} />}
        </button>
      )}
      <button
        type="button"
        className={BUTTON}
        title={tx("축소", "Zoom out", "縮小")}
        aria-label={tx("축소", "Zoom out", "縮小")}
        onClick={() => setZoom(zoomOut(zoom))}
      >
        <Minus size={14} />
      </button>
      <EditableNumber
        value={zoomPercent(zoom)}
        min={25}
        max={400}
        step={5}
        unit="%"
        title={tx("줌 % 직접 입력 (25~400)", "Type zoom % (25-400)", "ズーム % を直接入力 (25〜400)")}
        className="min-w-[44px] cursor-text select-none text-center tabular-nums text-slate-100"
        onChange={(value) => setZoom(zoomFromPercent(value))}
      />
      <button
        type="button"
        className={BUTTON}
        title={tx("확대", "Zoom in", "拡大")}
        aria-label={tx("확대", "Zoom in", "拡大")}
        onClick={() => setZoom(zoomIn(zoom))}
      >
        <Plus size={14} />
      </button>
      {zoom !== 1 && (
        <button
          type="button"
          className={`${BUTTON} text-[11px]`}
          title={tx("원래 크기로 (100%)", "Reset to 100%", "元のサイズ (100%)")}
          onClick={() => setZoom(1)}
        >
          {tx("원래대로", "Reset", "元に戻す")}
        </button>
      )}
    </div>
  );
}
