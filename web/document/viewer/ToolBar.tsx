// The search mode's shape toolbar and the button that brings it back.
import { Circle, Eraser, EyeOff, Pencil, PenTool, Square } from "lucide-react";
import { useTx } from "../../shell/I18nContext";
import type { DrawTool, ShapeKind } from "./geometry";

export interface ToolBarProps {
  tool: DrawTool;
  setTool(tool: DrawTool): void;
  onClear(): void;
  disabled: boolean;
  onHide(): void;
}

const PLACE = "absolute right-[12px] top-[12px] z-30";

export function ToolBar({ tool, setTool, onClear, disabled, onHide }: ToolBarProps) {
  const tx = useTx();
  const tools: { kind: ShapeKind; label: string; icon: React.ReactNode }[] = [
    { kind: "rect", label: tx("사각형", "Rectangle", "四角形"), icon: <Square size={15} /> },
    { kind: "circle", label: tx("원", "Circle", "円"), icon: <Circle size={15} /> },
    { kind: "pen", label: tx("펜툴", "Pen", "ペン"), icon: <PenTool size={15} /> },
  ];
  const button = "flex h-8 w-8 items-center justify-center rounded-full transition-colors disabled:cursor-not-allowed disabled:opacity-40";
  return (
    <div
      data-testid="shape-toolbar"
      className={`${PLACE} flex items-center gap-1 rounded-full border border-white/10 bg-[#161b22]/90 px-1.5 py-1 shadow-lg`}
      onMouseDown={(e) => e.stopPropagation()}
      onClick={(e) => e.stopPropagation()}
    >
      {tools.map(({ kind, label, icon }) => {
        const active = tool === kind;
        return (
          <button
            key={kind}
            type="button"
            title={label}
            aria-label={label}
            aria-pressed={active}
            disabled={disabled}
            className={`${button} ${active ? "bg-cyan-500 text-white" : "text-slate-300 hover:bg-white/10"}`}
            onClick={() => setTool(active ? "select" : kind)}
          >
            {icon}
          </button>
        );
      })}
      <span className="mx-0.5 h-5 w-px bg-white/15" />
      <button
        type="button"
        title={tx("모든 도형 지우기", "Clear all shapes", "すべての図形を消去")}
        aria-label={tx("모든 도형 지우기", "Clear all shapes", "すべての図形を消去")}
        disabled={disabled}
        className={`${button} text-slate-300 hover:bg-white/10`}
        onClick={onClear}
      >
        <Eraser size={15} />
      </button>
      <span className="mx-0.5 h-5 w-px bg-white/15" />
      <button
        type="button"
        title={tx("도구바 숨기기", "Hide toolbar", "ツールバーを隠す")}
        aria-label={tx("도구바 숨기기", "Hide toolbar", "ツールバーを隠す")}
        className={`${button} text-slate-300 hover:bg-white/10`}
        onClick={onHide}
      >
        <EyeOff size={15} />
      </button>
    </div>
  );
}

export function ToolBarReopenButton({ onShow }: { onShow(): void }) {
  const tx = useTx();
  const label = tx("도형 도구 펴기", "Open shape tools", "図形ツールを開く");
  return (
    <button
      type="button"
      data-testid="shape-toolbar-reopen"
      title={label}
      aria-label={label}
      className={`${PLACE} flex h-9 w-9 items-center justify-center rounded-full border border-white/10 bg-[#161b22]/90 text-slate-200 shadow-lg hover:bg-white/10`}
      onMouseDown={(e) => e.stopPropagation()}
      onClick={(e) => {
        e.stopPropagation();
        onShow();
      }}
    >
      <Pencil size={15} />
    </button>
  );
}
