// While work runs: the layer over the whole window that offers the cancel (translate tab only) and
// the notice at the bottom left that counts the seconds and gives a tip.
import { useEffect, useRef } from "react";
import { AnimatePresence, motion } from "motion/react";
import { Loader2 } from "lucide-react";
import { useAppStore, useAppStoreApi } from "../../shell/store";
import { useI18n } from "../../shell/I18nContext";
import { watchElapsed } from "./elapsedTicker";
import { noticeTexts, workTipMessage } from "./translateTexts";

/** Native events stopped at the layer, so that nothing outside it hears a press made on it. */
const SWALLOWED = ["keydown", "keyup", "keypress", "mousedown", "mouseup", "pointerdown", "pointerup", "dblclick", "contextmenu", "wheel"];

function Layer({ onCancel, texts }: { onCancel: () => void; texts: ReturnType<typeof noticeTexts> }) {
  const layer = useRef<HTMLDivElement>(null);
  const cancel = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    const element = layer.current;
    if (!element) return;
    const stop = (e: Event) => e.stopPropagation();
    for (const name of SWALLOWED) element.addEventListener(name, stop);
    // Keys typed while the layer shows arise inside it; a press on the layer keeps the focus in it.
    cancel.current?.focus();
    return () => {
      for (const name of SWALLOWED) element.removeEventListener(name, stop);
    };
  }, []);
  return (
    <motion.div
      ref={layer}
      key="work-overlay"
      data-testid="work-overlay"
      role="alertdialog"
      aria-modal="true"
      aria-label={texts.title}
      tabIndex={-1}
      className="fixed inset-0 flex items-center justify-center outline-none"
      style={{ zIndex: 20000, background: "rgba(0,0,0,0.55)", backdropFilter: "blur(3px)", WebkitBackdropFilter: "blur(3px)" }}
      initial={{ opacity: 0 }}
      animate={{ opacity: 1 }}
      exit={{ opacity: 0 }}
      transition={{ duration: 0.15 }}
      onClick={(e) => e.stopPropagation()}
    >
      <motion.div
        className="flex w-[340px] flex-col items-center gap-2 rounded-xl border border-white/10 bg-[#14171d] px-6 py-5 text-center shadow-2xl"
        initial={{ scale: 0.9 }}
        animate={{ scale: 1 }}
        transition={{ duration: 0.18 }}
      >
        <Loader2 size={28} className="animate-spin text-[rgba(167,139,250,0.9)]" />
        <div className="text-[14px] font-semibold text-white/90">{texts.title}</div>
        <div className="text-[12px] leading-snug text-white/60">{texts.line1}</div>
        <div className="text-[12px] leading-snug text-white/60">{texts.line2}</div>
        <button
          ref={cancel}
          type="button"
          data-testid="work-cancel"
          onClick={onCancel}
          className="mt-2 rounded-md bg-[rgba(239,68,68,0.9)] px-4 py-1.5 text-[12px] font-semibold text-white hover:bg-[rgba(239,68,68,1)]"
        >
          {texts.cancel}
        </button>
      </motion.div>
    </motion.div>
  );
}

export function WorkOverlay() {
  const store = useAppStoreApi();
  const translating = useAppStore((s) => s.translating);
  const inTranslateTab = useAppStore((s) => s.mode === "translate");
  const elapsedSec = useAppStore((s) => s.elapsedSec);
  const triggerCancel = useAppStore((s) => s.triggerCancel);
  const { uiLang } = useI18n();
  const texts = noticeTexts(uiLang);

  useEffect(() => watchElapsed(store), [store]);

  return (
    <>
      <AnimatePresence>{translating && inTranslateTab && <Layer key="layer" onCancel={triggerCancel} texts={texts} />}</AnimatePresence>
      <AnimatePresence>
        {translating && (
          <motion.div
            key="work-toast"
            data-testid="work-toast"
            className="pointer-events-none fixed bottom-4 left-4 flex max-w-[320px] items-start gap-2 rounded-lg border border-white/10 bg-[rgba(20,23,29,0.92)] px-3 py-2 shadow-xl"
            style={{ zIndex: 20001 }}
            initial={{ opacity: 0, y: 16 }}
            animate={{ opacity: 1, y: 0 }}
            exit={{ opacity: 0, y: 16 }}
            transition={{ duration: 0.2 }}
          >
            <Loader2 size={14} className="mt-0.5 shrink-0 animate-spin text-[rgba(167,139,250,0.9)]" />
            <div className="min-w-0">
              <div data-testid="work-elapsed" className="font-mono text-[11px] font-semibold text-white/85">
                {texts.elapsed(elapsedSec)}
              </div>
              <div data-testid="work-tip" className="text-[11px] leading-snug text-white/60">
                {workTipMessage(elapsedSec, uiLang)}
              </div>
            </div>
          </motion.div>
        )}
      </AnimatePresence>
    </>
  );
}
