// The translate tab's controls, top to bottom: target language, options, PDF mode, the main
// action, the partial re-translation box, the batch box and the translated-PDF buttons.
import { useEffect, useMemo, type ReactNode } from "react";
import { AnimatePresence, motion } from "motion/react";
import { Check, HelpCircle } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import { useAppStore } from "../../shell/store";
import { useI18n } from "../../shell/I18nContext";
import { LANG_CODES, type LangCode } from "../../shell/i18n";
import { deriveDocumentView } from "../../document/model/documentOps";
import { PageExtractList } from "../../document/boxes/PageExtractList";
import { batchFieldValue } from "./batchRules";
import { ExportButtons } from "./ExportButtons";
import { LANG_LABELS, tabTexts } from "./translateTexts";

const ACCENT = "rgba(167,139,250,0.85)";

type TabTexts = ReturnType<typeof tabTexts>;

function Heading({ children }: { children: ReactNode }) {
  return <div className="mb-1.5 flex items-center gap-1 font-mono text-[11px] font-bold text-white/65">{children}</div>;
}

/**
 * What the controls need of the current page, as plain values: typing in a box or moving one
 * changes the page's items but none of these, so the controls do not render for it.
 */
function useCurrentPage() {
  return useAppStore(
    useShallow((s) => {
      const view = deriveDocumentView(s);
      return {
        itemCount: view.items.length,
        isPdfPage: view.currentPage?.source.kind === "pdf-page",
        pageIndexInFile: view.pageIndexInFile,
        pagesInFile: view.totalPagesInFile,
        hasContent: s.pages.length > 0,
      };
    }),
  );
}

function TargetLanguage({ t }: { t: TabTexts }) {
  const lang = useAppStore((s) => s.lang);
  const handleLangChange = useAppStore((s) => s.handleLangChange);
  return (
    <section>
      <Heading>
        {t.targetHeading}
        <span title={t.targetHelp} data-testid="target-help" className="cursor-help text-white/40">
          <HelpCircle size={12} />
        </span>
      </Heading>
      <div className="grid grid-cols-3 gap-1.5">
        {LANG_CODES.map((code: LangCode) => (
          <button
            key={code}
            type="button"
            data-testid={`target-${code}`}
            aria-pressed={lang === code}
            onClick={() => handleLangChange(code)}
            className="rounded-md border px-2 py-1.5 text-[12px] transition-colors"
            style={
              lang === code
                ? { borderColor: ACCENT, background: "rgba(167,139,250,0.16)", color: "#ede9fe" }
                : { borderColor: "rgba(255,255,255,0.1)", background: "rgba(255,255,255,0.03)", color: "rgba(255,255,255,0.6)" }
            }
          >
            {LANG_LABELS[code]}
          </button>
        ))}
      </div>
    </section>
  );
}

function OptionCard(props: { testId: string; on: boolean; title: string; lines: string[]; onClick: () => void; disabled: boolean }) {
  const { testId, on, title, lines, onClick, disabled } = props;
  return (
    <button
      type="button"
      data-testid={testId}
      aria-pressed={on}
      disabled={disabled}
      onClick={onClick}
      className="flex w-full items-start gap-2 rounded-md border px-2.5 py-2 text-left transition-colors disabled:opacity-50"
      style={{ borderColor: on ? ACCENT : "rgba(255,255,255,0.1)", background: on ? "rgba(167,139,250,0.1)" : "rgba(255,255,255,0.02)" }}
    >
      <span
        className="mt-0.5 flex h-3.5 w-3.5 shrink-0 items-center justify-center rounded-[3px] border"
        style={{ borderColor: on ? ACCENT : "rgba(255,255,255,0.3)", background: on ? ACCENT : "transparent" }}
      >
        {on && <Check size={10} color="#0f1115" strokeWidth={3} />}
      </span>
      <span className="min-w-0">
        <span className="block text-[12px] font-semibold text-white/90">{title}</span>
        {lines.map((line) => (
          <span key={line} className="block text-[10px] leading-snug text-white/50">
            {line}
          </span>
        ))}
      </span>
    </button>
  );
}

function Options({ t }: { t: TabTexts }) {
  const { options, setOptions, lang, translating } = useAppStore(
    useShallow((s) => ({ options: s.translateOptions, setOptions: s.setTranslateOptions, lang: s.lang, translating: s.translating })),
  );
  return (
    <section>
      <Heading>{t.optionsHeading}</Heading>
      <div className="flex flex-col gap-1.5">
        <OptionCard
          testId="option-make-boxes"
          on={options.makeBoxes}
          title={t.makeBoxesTitle}
          lines={t.makeBoxesLines}
          disabled={translating}
          onClick={() => setOptions({ ...options, makeBoxes: !options.makeBoxes })}
        />
        <OptionCard
          testId="option-extract-translate"
          on={options.extractTranslate}
          title={t.extractTitle}
          lines={t.extractLines(LANG_LABELS[lang])}
          disabled={translating}
          onClick={() => setOptions({ ...options, extractTranslate: !options.extractTranslate })}
        />
      </div>
    </section>
  );
}

function PdfMode({ t }: { t: TabTexts }) {
  const { mode, setMode, detail, setDetail, translating } = useAppStore(
    useShallow((s) => ({
      mode: s.pdfProcessMode,
      setMode: s.setPdfProcessMode,
      detail: s.showImageModeDetail,
      setDetail: s.setShowImageModeDetail,
      translating: s.translating,
    })),
  );
  const button = (value: "text" | "image", title: string, sub: string, tip: string) => (
    <button
      type="button"
      data-testid={`pdf-mode-${value}`}
      aria-pressed={mode === value}
      title={tip}
      disabled={translating}
      onClick={() => setMode(value)}
      className="rounded-md border px-2 py-1.5 text-left transition-colors disabled:opacity-50"
      style={mode === value ? { borderColor: ACCENT, background: "rgba(167,139,250,0.12)" } : { borderColor: "rgba(255,255,255,0.1)" }}
    >
      <span className="block text-[12px] font-semibold text-white/90">{title}</span>
      <span className="block text-[10px] text-white/50">{sub}</span>
    </button>
  );
  return (
    <section>
      <Heading>{t.pdfModeHeading}</Heading>
      <div className="grid grid-cols-2 gap-1.5">
        {button("text", t.textMode, t.textModeSub, t.textModeTip)}
        {button("image", t.imageMode, t.imageModeSub, t.imageModeTip)}
      </div>
      {mode === "image" && (
        <>
          <button
            type="button"
            data-testid="pdf-mode-details"
            aria-expanded={detail}
            onClick={() => setDetail(!detail)}
            className="mt-1 text-[10px] text-white/50 underline-offset-2 hover:underline"
          >
            {t.details} {detail ? "▲" : "▼"}
          </button>
          <AnimatePresence initial={false}>
            {detail && (
              <motion.div
                key="details"
                data-testid="pdf-mode-details-text"
                className="overflow-hidden"
                initial={{ height: 0, opacity: 0 }}
                animate={{ height: "auto", opacity: 1 }}
                exit={{ height: 0, opacity: 0 }}
                transition={{ duration: 0.18 }}
              >
                <div className="mt-1 rounded-md border border-white/10 bg-white/[0.03] p-2 text-[10px] leading-snug text-white/60">
                  {t.detailsText}
                </div>
              </motion.div>
            )}
          </AnimatePresence>
        </>
      )}
    </section>
  );
}

const mainButton =
  "w-full rounded-md px-3 py-2 text-[12px] font-semibold text-[#0f1115] transition-opacity disabled:cursor-not-allowed disabled:opacity-40";
const rowButton =
  "flex-1 rounded-md border border-white/15 bg-white/[0.04] px-2 py-1.5 text-[11px] text-white/80 transition-opacity disabled:cursor-not-allowed disabled:opacity-40";

function MainAction({ t }: { t: TabTexts }) {
  const current = useCurrentPage();
  const s = useAppStore(
    useShallow((state) => ({
      translating: state.translating,
      scanOn: state.scanOn,
      options: state.translateOptions,
      pdfMode: state.pdfProcessMode,
      partialMode: state.partialRetranslateMode,
      handleRunClick: state.handleRunClick,
      runTranslate: state.runTranslate,
      handleCaptureTranslate: state.handleCaptureTranslate,
      handleItemsReset: state.handleItemsReset,
      enterPartial: state.enterPartialRetranslateMode,
    })),
  );
  const pdfTextMode = current.isPdfPage && s.pdfMode === "text";
  const usable = pdfTextMode || s.options.makeBoxes || s.options.extractTranslate;
  const suffix = t.pageSuffix(current.pageIndexInFile, current.pagesInFile);

  if (current.itemCount === 0) {
    let label = t.run;
    if (s.translating) label = t.working;
    else if (s.scanOn && !current.hasContent) label = t.translate;
    else if (pdfTextMode) label = `${t.extractAndTranslate} ${suffix}`;
    else if (current.isPdfPage) label = `${t.run} ${suffix}`;
    return (
      <button
        type="button"
        data-testid="translate-run"
        className={mainButton}
        style={{ background: ACCENT }}
        disabled={(!current.hasContent && !s.scanOn) || s.translating || !usable}
        onClick={() => void s.handleRunClick()}
      >
        {label}
      </button>
    );
  }
  return (
    <div className="flex gap-1.5">
      <button
        type="button"
        data-testid="translate-clear"
        title={t.clearTip}
        className={rowButton}
        disabled={s.translating || s.partialMode}
        onClick={s.handleItemsReset}
      >
        {t.clear}
      </button>
      <button
        type="button"
        data-testid="translate-partial"
        title={t.partialTip}
        className={rowButton}
        disabled={s.translating || s.partialMode}
        onClick={s.enterPartial}
      >
        {t.partial}
      </button>
      <button
        type="button"
        data-testid="translate-rerun"
        title={t.rerunTip}
        className={rowButton}
        disabled={s.translating || !usable || s.partialMode}
        onClick={() => void (s.scanOn ? s.handleCaptureTranslate() : s.runTranslate(true))}
      >
        {t.rerun}
      </button>
    </div>
  );
}

function PartialBox({ t }: { t: TabTexts }) {
  const s = useAppStore(
    useShallow((state) => ({
      areas: state.retranslateAreas.length,
      translating: state.translating,
      exit: state.exitPartialRetranslateMode,
      run: state.handleRunPartialRetranslate,
    })),
  );
  return (
    <section data-testid="partial-box" className="rounded-md border border-amber-400/40 bg-amber-400/[0.06] p-2.5">
      <div className="text-[11px] leading-snug text-amber-100/80">{t.partialLine1}</div>
      <div className="text-[11px] leading-snug text-amber-100/80">{t.partialLine2}</div>
      <div data-testid="partial-count" className="mt-1.5 font-mono text-[11px] text-amber-200">
        {t.partialCount(s.areas)}
      </div>
      <div className="mt-2 flex gap-1.5">
        <button type="button" data-testid="partial-cancel" className={rowButton} disabled={s.translating} onClick={s.exit}>
          {t.partialCancel}
        </button>
        <button
          type="button"
          data-testid="partial-run"
          className="flex-1 rounded-md bg-amber-400/85 px-2 py-1.5 text-[11px] font-semibold text-[#0f1115] disabled:cursor-not-allowed disabled:opacity-40"
          disabled={s.translating || s.areas === 0}
          onClick={() => void s.run()}
        >
          {s.translating ? t.working : t.partialRun(s.areas)}
        </button>
      </div>
    </section>
  );
}

function BatchBox({ t, pageCount }: { t: TabTexts; pageCount: number }) {
  const s = useAppStore(
    useShallow((state) => ({
      from: state.batchFromPage,
      to: state.batchToPage,
      setFrom: state.setBatchFromPage,
      setTo: state.setBatchToPage,
      translating: state.translating,
      busy: state.busy,
      hasContent: state.pages.length > 0,
      start: state.handleBatchClick,
    })),
  );
  const count = Math.max(0, s.to - s.from + 1);
  const field = (testId: string, value: number, set: (n: number) => void) => (
    <input
      type="number"
      data-testid={testId}
      min={1}
      max={pageCount}
      value={value}
      disabled={s.translating}
      onChange={(e) => set(batchFieldValue(e.target.value, pageCount))}
      className="w-14 rounded border border-white/15 bg-black/30 px-1.5 py-1 text-center font-mono text-[11px] text-white/85"
    />
  );
  return (
    <section data-testid="batch-box" className="rounded-md border border-white/10 bg-white/[0.02] p-2.5">
      <Heading>
        <span>{t.batchHeading}</span>
        <span className="ml-auto font-normal text-white/45">{t.batchCount(pageCount)}</span>
      </Heading>
      <div className="flex items-center gap-1.5">
        {field("batch-from", s.from, s.setFrom)}
        <span className="text-white/40">~</span>
        {field("batch-to", s.to, s.setTo)}
        <button
          type="button"
          data-testid="batch-all"
          title={t.batchAllTip}
          className="rounded border border-white/15 px-2 py-1 text-[11px] text-white/70"
          disabled={s.translating}
          onClick={() => {
            s.setFrom(1);
            s.setTo(pageCount);
          }}
        >
          {t.batchAll}
        </button>
      </div>
      <button
        type="button"
        data-testid="batch-start"
        title={t.batchStartTip}
        className={`${mainButton} mt-2`}
        style={{ background: ACCENT }}
        disabled={!s.hasContent || s.translating || s.busy}
        onClick={() => void s.start()}
      >
        {t.batchStart(count)}
      </button>
    </section>
  );
}

/** Keeps the batch's last page at the batch page count whenever that count changes to above 0. */
function useBatchEndFollowsCount(pageCount: number) {
  const follow = useAppStore((s) => s.followBatchPageCount);
  useEffect(() => follow(pageCount), [pageCount, follow]);
}

export function TranslateControls() {
  const { uiLang } = useI18n();
  const t = useMemo(() => tabTexts(uiLang), [uiLang]);
  const current = useCurrentPage();
  const pdfMode = useAppStore((s) => s.pdfProcessMode);
  const partialMode = useAppStore((s) => s.partialRetranslateMode);
  const extractTranslate = useAppStore((s) => s.translateOptions.extractTranslate);
  const handleItemDoubleClick = useAppStore((s) => s.handleItemDoubleClick);
  useBatchEndFollowsCount(current.pagesInFile);
  return (
    <div data-testid="translate-controls" className="flex flex-col gap-3">
      <TargetLanguage t={t} />
      {!(current.isPdfPage && pdfMode === "text") && <Options t={t} />}
      {current.isPdfPage && <PdfMode t={t} />}
      <MainAction t={t} />
      {partialMode && <PartialBox t={t} />}
      {current.isPdfPage && current.pagesInFile > 1 && <BatchBox t={t} pageCount={current.pagesInFile} />}
      <ExportButtons />
      {extractTranslate && current.itemCount > 0 && (
        <PageExtractList toolsAvailable={!(current.isPdfPage && pdfMode === "text")} onItemDoubleClick={handleItemDoubleClick} />
      )}
    </div>
  );
}
