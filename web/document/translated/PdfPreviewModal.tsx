// The full-window preview of a translated PDF: its pages rendered one after the other and shown
// as each is ready, a page navigator, and the download of the same bytes.
import { useCallback, useEffect, useRef, useState } from "react";
import { motion } from "motion/react";
import { ChevronDown, ChevronUp, Download, Loader2, X } from "lucide-react";
import { useI18n } from "../../shell/I18nContext";
import { errorText } from "../../shell/errorText";
import { renderPreviewPages, type PreviewPage } from "./previewPages";
import { previewTexts } from "./translatedTexts";

export interface PdfPreviewModalProps {
  open: boolean;
  /** The PDF to show; null while it is being generated. */
  pdfBytes: Uint8Array | null;
  fileName: string;
  onClose(): void;
  onDownload(): void;
}

interface Rendering {
  pages: PreviewPage[];
  count: number | null;
  /** Pages handled so far, shown or left out. */
  handled: number;
  error: string | null;
}

const EMPTY: Rendering = { pages: [], count: null, handled: 0, error: null };

const GREEN = "rgba(52,211,153,0.9)";
/** A page navigation ends when its page arrives; failing that, this long after its last scroll event
 * (long enough for the pauses of a smooth scroll on a loaded machine). */
const NAVIGATION_SETTLE_MS = 1000;

/** Renders the bytes whenever the dialog is open with bytes; new bytes or closing abandon the work. */
function useRendering(open: boolean, bytes: Uint8Array | null): Rendering {
  const [state, setState] = useState<Rendering>(EMPTY);
  useEffect(() => {
    setState(EMPTY);
    if (!open || bytes === null) return;
    let abandoned = false;
    renderPreviewPages(
      bytes,
      {
        onCount: (count) => setState((s) => ({ ...s, count })),
        onPage: (_num, page) =>
          setState((s) => ({ ...s, handled: s.handled + 1, pages: page === null ? s.pages : [...s.pages, page] })),
      },
      () => abandoned,
    ).catch((reason: unknown) => {
      if (!abandoned) setState((s) => ({ ...s, error: errorText(reason) }));
    });
    return () => {
      abandoned = true;
    };
  }, [open, bytes]);
  return state;
}

export function PdfPreviewModal({ open, pdfBytes, fileName, onClose, onDownload }: PdfPreviewModalProps) {
  const { uiLang } = useI18n();
  const t = previewTexts(uiLang);
  const rendering = useRendering(open, pdfBytes);
  const { pages, count, handled, error } = rendering;
  const [current, setCurrent] = useState(1);
  const [draft, setDraft] = useState<string | null>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const pageEls = useRef(new Map<number, HTMLElement>());

  useEffect(() => {
    setCurrent(1);
    setDraft(null);
  }, [open, pdfBytes]);

  // While a page navigation scrolls the list, its scroll events do not choose the current page
  // (they would pull it back to the pages passed on the way); it ends once the scrolling stops
  // or the user takes the wheel.
  const navigating = useRef(false);
  const navTarget = useRef(1);
  const navTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const navigationGoesOn = () => {
    clearTimeout(navTimer.current);
    navTimer.current = setTimeout(() => (navigating.current = false), NAVIGATION_SETTLE_MS);
  };
  /** The navigation's page stands at the top of the list, or the list can scroll no further. */
  const navigationArrived = (list: HTMLElement): boolean => {
    const el = pageEls.current.get(navTarget.current);
    if (!el) return true;
    const offset = el.getBoundingClientRect().top - list.getBoundingClientRect().top;
    const atEnd = offset > 0 ? list.scrollTop + list.clientHeight >= list.scrollHeight - 1 : list.scrollTop <= 0;
    return Math.abs(offset) <= 1 || atEnd;
  };
  const stopNavigation = () => {
    clearTimeout(navTimer.current);
    navigating.current = false;
  };
  useEffect(() => () => clearTimeout(navTimer.current), []);

  const goTo = useCallback(
    (n: number) => {
      if (count === null || count < 1) return;
      const target = Math.min(count, Math.max(1, Math.round(n)));
      setCurrent(target);
      navigating.current = true;
      navTarget.current = target;
      navigationGoesOn();
      pageEls.current.get(target)?.scrollIntoView({ behavior: "smooth", block: "start" });
    },
    [count],
  );

  // The keys act while the dialog is open, before anything behind it sees them.
  const keys = useRef({ current, goTo, onClose });
  keys.current = { current, goTo, onClose };
  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      const k = keys.current;
      let step = 0;
      if (e.key === "Escape") k.onClose();
      else if (e.key === "ArrowDown" || e.key === "PageDown") step = 1;
      else if (e.key === "ArrowUp" || e.key === "PageUp") step = -1;
      else return;
      e.preventDefault();
      e.stopPropagation();
      if (step !== 0) k.goTo(k.current + step);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [open]);

  /** The current page: the one whose vertical centre is closest to the middle of the visible list. */
  const onScroll = () => {
    const list = listRef.current;
    if (navigating.current) {
      if (list && navigationArrived(list)) stopNavigation();
      else navigationGoesOn();
      return;
    }
    if (!list) return;
    const box = list.getBoundingClientRect();
    const middle = box.top + box.height / 2;
    let best: number | null = null;
    let bestDistance = Infinity;
    for (const [num, el] of pageEls.current) {
      const r = el.getBoundingClientRect();
      const distance = Math.abs(r.top + r.height / 2 - middle);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = num;
      }
    }
    if (best !== null) setCurrent(best);
  };

  if (!open) return null;
  const more = count !== null && handled < count;
  return (
    <motion.div
      data-testid="pdf-preview"
      role="dialog"
      aria-modal="true"
      aria-label={t.title}
      className="fixed inset-0 flex flex-col text-white"
      style={{ zIndex: 100001, background: "rgba(6,8,11,0.97)", backdropFilter: "blur(6px)", WebkitBackdropFilter: "blur(6px)" }}
      initial={{ opacity: 0 }}
      animate={{ opacity: 1 }}
      transition={{ duration: 0.15 }}
    >
      <header className="flex h-12 shrink-0 items-center gap-3 border-b border-white/10 px-4">
        <div className="flex min-w-0 flex-1 items-baseline gap-2">
          <span className="shrink-0 text-[14px] font-semibold">{t.title}</span>
          <span data-testid="pdf-preview-file" className="truncate text-[12px] text-white/55">
            · {fileName}
          </span>
        </div>
        {count !== null && (
          <div data-testid="pdf-preview-nav" className="flex items-center gap-1.5 text-[12px] text-white/70">
            <button
              type="button"
              data-testid="pdf-preview-prev"
              title={t.previous}
              aria-label={t.previous}
              className="rounded p-1 hover:bg-white/10 disabled:opacity-30"
              disabled={current <= 1}
              onClick={() => goTo(current - 1)}
            >
              <ChevronUp size={16} />
            </button>
            <input
              type="number"
              data-testid="pdf-preview-page"
              min={1}
              max={count}
              value={draft ?? String(current)}
              onChange={(e) => {
                setDraft(e.target.value);
                const n = Number(e.target.value);
                if (e.target.value.trim() !== "" && Number.isFinite(n)) goTo(n);
              }}
              onBlur={() => setDraft(null)}
              className="w-12 [appearance:textfield] rounded border border-white/15 bg-black/40 px-1 py-0.5 text-center font-mono text-[12px] text-white [&::-webkit-inner-spin-button]:appearance-none [&::-webkit-outer-spin-button]:appearance-none"
            />
            <span data-testid="pdf-preview-count">/ {count}</span>
            <button
              type="button"
              data-testid="pdf-preview-next"
              title={t.next}
              aria-label={t.next}
              className="rounded p-1 hover:bg-white/10 disabled:opacity-30"
              disabled={current >= count}
              onClick={() => goTo(current + 1)}
            >
              <ChevronDown size={16} />
            </button>
          </div>
        )}
        <button
          type="button"
          data-testid="pdf-preview-download"
          title={t.downloadTip}
          className="flex items-center gap-1.5 rounded-md px-3 py-1.5 text-[12px] font-semibold text-[#0f1115] disabled:opacity-40"
          style={{ background: GREEN }}
          disabled={pdfBytes === null}
          onClick={onDownload}
        >
          <Download size={14} />
          {t.download}
        </button>
        <button
          type="button"
          data-testid="pdf-preview-close"
          title={t.closeTip}
          aria-label={t.closeTip}
          className="rounded p-1 text-white/70 hover:bg-white/10 hover:text-white"
          onClick={onClose}
        >
          <X size={18} />
        </button>
      </header>
      <div ref={listRef} data-testid="pdf-preview-list" className="min-h-0 flex-1 overflow-y-auto px-6 py-6"
        onScroll={onScroll}
        onWheel={stopNavigation}
        onPointerDown={stopNavigation}
        onTouchStart={stopNavigation}
      >
        {error !== null ? (
          <div data-testid="pdf-preview-error" className="mt-24 text-center text-[13px] text-red-300">
            {t.failure(error)}
          </div>
        ) : pages.length === 0 ? (
          <div data-testid="pdf-preview-waiting" className="mt-24 flex flex-col items-center gap-3 text-[13px] text-white/60">
            <Loader2 size={28} className="animate-spin text-white/70" />
            {t.waiting}
          </div>
        ) : (
          <div className="mx-auto flex max-w-[900px] flex-col items-center gap-5">
            {pages.map((page) => (
              <div
                key={page.num}
                data-testid="pdf-preview-sheet"
                data-page={page.num}
                ref={(el) => {
                  if (el) pageEls.current.set(page.num, el);
                  else pageEls.current.delete(page.num);
                }}
                className="relative w-full max-w-[900px] bg-white shadow-2xl"
              >
                <img src={page.url} alt={t.pageLabel(page.num)} className="block w-full" draggable={false} />
                <span className="absolute right-2 bottom-2 rounded bg-black/60 px-1.5 py-0.5 font-mono text-[10px] text-white">
                  {page.num} / {count}
                </span>
              </div>
            ))}
            {more && (
              <div data-testid="pdf-preview-more" className="flex items-center gap-2 py-2 text-[12px] text-white/55">
                <Loader2 size={14} className="animate-spin" />
                {t.morePages(pages.length, count)}
              </div>
            )}
          </div>
        )}
      </div>
    </motion.div>
  );
}
