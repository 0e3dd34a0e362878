// Page turning: a zone at each side of the viewer, and the bottom pill with the page field and the
// toast of the first and last page.
import { useRef, useState } from "react";
import { ChevronLeft, ChevronRight } from "lucide-react";
import { useTx } from "../../shell/I18nContext";
import { EditableNumber } from "../../shell/controls/EditableNumber";
import { travelledFrom } from "./geometry";

export interface PageNavigationProps {
  position: number;
  total: number;
  translating: boolean;
  /** The pill stays shown (a translated PDF is on display). */
  pillAlways: boolean;
  toast: string | null;
  onPrev(): void;
  onNext(): void;
  onGoTo(page: number): void;
  /**
   * A press on a zone outside its controls. The zones lie over the page: a press there that
   * travels draws on the page beneath as it would anywhere else on it, and is no click.
   */
  onPressThrough?(e: React.PointerEvent): void;
}

const stop = (e: React.SyntheticEvent) => e.stopPropagation();

function SideZone(props: { side: "left" | "right"; label: string; onClick(): void; onPressThrough?(e: React.PointerEvent): void }) {
  const { side, label, onClick } = props;
  const [hover, setHover] = useState(false);
  const pressedAt = useRef<{ x: number; y: number } | null>(null);
  return (
    <div
      data-testid={`page-zone-${side}`}
      role="button"
      title={label}
      aria-label={label}
      className={`absolute top-0 z-20 flex h-full w-[64px] cursor-pointer items-center justify-center ${side === "left" ? "left-0" : "right-0"}`}
      onMouseEnter={() => setHover(true)}
      onMouseLeave={() => setHover(false)}
      onPointerDown={(e) => {
        e.stopPropagation();
        pressedAt.current = { x: e.clientX, y: e.clientY };
        props.onPressThrough?.(e);
      }}
      onClick={(e) => {
        e.stopPropagation();
        const at = pressedAt.current;
        pressedAt.current = null;
        if (at !== null && travelledFrom(at, { x: e.clientX, y: e.clientY })) return;
        onClick();
      }}
    >
      {hover && (
        <span className="flex h-10 w-10 items-center justify-center rounded-full bg-black/60 text-white">
          {side === "left" ? <ChevronLeft size={22} /> : <ChevronRight size={22} />}
        </span>
      )}
    </div>
  );
}

export function PageNavigation({ position, total, translating, pillAlways, toast, onPrev, onNext, onGoTo, onPressThrough }: PageNavigationProps) {
  const tx = useTx();
  const [overBottom, setOverBottom] = useState(false);
  const pill = useRef<HTMLDivElement>(null);
  if (total <= 0) return null;
  const pillShown = overBottom || pillAlways;
  const pillButton =
    "flex h-7 w-7 items-center justify-center rounded-full text-slate-100 hover:bg-white/15 disabled:cursor-not-allowed disabled:opacity-40";
  return (
    <>
      {total > 1 && (
        <>
          <SideZone side="left" label={tx("이전 페이지", "Previous page", "前のページ")} onClick={onPrev} onPressThrough={onPressThrough} />
          <SideZone side="right" label={tx("다음 페이지", "Next page", "次のページ")} onClick={onNext} onPressThrough={onPressThrough} />
        </>
      )}
      <div
        data-testid="page-bottom-zone"
        className="absolute bottom-0 left-1/2 z-30 flex h-[80px] w-[280px] -translate-x-1/2 flex-col items-center justify-end pb-3"
        onMouseEnter={() => setOverBottom(true)}
        onMouseLeave={() => setOverBottom(false)}
        onPointerDown={(e) => {
          e.stopPropagation();
          if (!(e.target instanceof Node && pill.current?.contains(e.target))) onPressThrough?.(e);
        }}
        onClick={stop}
      >
        {pillShown && (
          <div
            ref={pill}
            data-testid="page-pill"
            className="flex items-center gap-1.5 rounded-full border border-white/10 bg-[#161b22]/95 px-2 py-1 text-sm text-slate-100 shadow-lg"
          >
            <button type="button" className={pillButton} title="이전 페이지" aria-label="이전 페이지" disabled={translating} onClick={onPrev}>
              <ChevronLeft size={16} />
            </button>
            <EditableNumber
              value={position}
              min={1}
              max={total}
              title={tx(`페이지 번호 직접 입력 (1~${total})`, `Type page number (1-${total})`, `ページ番号を直接入力 (1〜${total})`)}
              className="min-w-[24px] cursor-text text-center tabular-nums"
              onChange={(page) => onGoTo(page)}
            />
            <span className="text-slate-400">/</span>
            <span className="tabular-nums" data-testid="page-total">
              {total}
            </span>
            <button type="button" className={pillButton} title="다음 페이지" aria-label="다음 페이지" disabled={translating} onClick={onNext}>
              <ChevronRight size={16} />
            </button>
          </div>
        )}
        {toast !== null && (
          <div data-testid="page-toast" className="mt-1.5 rounded-md bg-black/75 px-2.5 py-1 text-xs text-white">
            {toast}
          </div>
        )}
      </div>
    </>
  );
}
