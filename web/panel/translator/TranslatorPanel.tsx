import { useEffect, useRef, useState } from "react";
import { ArrowLeftRight, Check, Copy, Languages, Loader2 } from "lucide-react";
import { invoke } from "../../shell/bridge";
import { errorText } from "../../shell/errorText";
import { useI18n } from "../../shell/I18nContext";
import { PanelSelect } from "../PanelSelect";
import { isBlank, langOptionLabel, LANGS, limitSource, SOURCE_LIMIT, swapped } from "./languages";
import { translatorTexts } from "./translatorTexts";

interface TranslatorState {
  source: string;
  translated: string;
  targetLang: string;
  busy: boolean;
  error: string | null;
  truncated: boolean;
}

const START: TranslatorState = { source: "", translated: "", targetLang: "EN", busy: false, error: null, truncated: false };

/** Writes a text to the system clipboard; resolves with whether the write succeeded. */
async function writeClipboard(text: string): Promise<boolean> {
  try {
    if (!navigator.clipboard?.writeText) return false;
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

/** The plain-text translator. Its state lives only while it is shown. */
export function TranslatorPanel({ ensureSignedIn }: { ensureSignedIn(): boolean }) {
  const { uiLang } = useI18n();
  const texts = translatorTexts(uiLang);
  const [state, setState] = useState<TranslatorState>(START);
  const [copied, setCopied] = useState(false);
  const stateRef = useRef(state);
  stateRef.current = state;
  const alive = useRef(true);
  const copyTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      if (copyTimer.current !== null) clearTimeout(copyTimer.current);
    };
  }, []);

  const update = (change: Partial<TranslatorState>) => {
    if (alive.current) setState((s) => ({ ...s, ...change }));
  };

  const doTranslate = async (text: string, targetLang: string) => {
    if (isBlank(text)) {
      update({ translated: "", error: null, truncated: false });
      return;
    }
    if (!ensureSignedIn()) return;
    update({ busy: true, error: null });
    try {
      const answer = await invoke("translate_text", { sourceText: text, targetLang });
      update({ translated: answer?.translated ?? "", truncated: answer?.truncated === true });
    } catch (reason) {
      update({ error: errorText(reason), translated: "" });
    } finally {
      update({ busy: false });
    }
  };

  const onTranslate = () => {
    const { source, targetLang, busy } = stateRef.current;
    if (busy) return;
    void doTranslate(source, targetLang);
  };

  const onSwap = () => setState((s) => swapped(s));

  const onCopy = async () => {
    const { translated } = stateRef.current;
    if (translated === "") return;
    // Only a write that succeeded is confirmed.
    if (!(await writeClipboard(translated)) || !alive.current) return;
    setCopied(true);
    if (copyTimer.current !== null) clearTimeout(copyTimer.current);
    copyTimer.current = setTimeout(() => {
      copyTimer.current = null;
      if (alive.current) setCopied(false);
    }, 1500);
  };

  const { source, translated, targetLang, busy, error, truncated } = state;
  const hasResult = translated !== "";
  const blank = isBlank(source);

  return (
    <div data-testid="translator-panel" className="flex min-h-0 flex-1 flex-col gap-2 p-3">
      <div className="flex shrink-0 items-center gap-2">
        <span className="font-mono text-[11px] text-white/50">{texts.target}</span>
        <PanelSelect
          data-testid="translator-target"
          className="flex-1"
          value={targetLang}
          onChange={(e) => update({ targetLang: e.target.value })}
        >
          {LANGS.map((l) => (
            <option key={l.code} value={l.code} className="bg-[#15171c]">
              {langOptionLabel(l, uiLang)}
            </option>
          ))}
        </PanelSelect>
        <button
          type="button"
          data-testid="translator-swap"
          title={texts.swap}
          aria-label={texts.swap}
          disabled={!hasResult}
          onClick={onSwap}
          className="flex h-7 w-7 shrink-0 items-center justify-center rounded-md text-[rgba(187,247,208,0.98)] disabled:opacity-30"
          style={{ background: "rgba(74,222,128,0.10)", border: "1px solid rgba(74,222,128,0.3)" }}
        >
          <ArrowLeftRight size={14} />
        </button>
      </div>

      <div className="flex min-h-0 flex-1 flex-col gap-1.5">
        <div className="font-mono text-[11px] text-white/60">
          {texts.input}{" "}
          <span data-testid="translator-count" className="opacity-50">
            {source.length}/{SOURCE_LIMIT}
          </span>
        </div>
        <textarea
          data-testid="translator-input"
          value={source}
          maxLength={SOURCE_LIMIT}
          placeholder={texts.placeholder}
          onChange={(e) => update({ source: limitSource(e.target.value) })}
          onKeyDown={(e) => {
            if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
              e.preventDefault();
              onTranslate();
            }
          }}
          className="min-h-[120px] flex-1 resize-none rounded-md border border-white/10 bg-white/[0.04] p-2 text-[13px] text-white outline-none placeholder:text-white/30"
        />
        <button
          type="button"
          data-testid="translator-translate"
          disabled={busy || blank}
          onClick={onTranslate}
          className="flex w-full shrink-0 items-center justify-center gap-1.5 rounded-md py-2 font-mono text-[12px] disabled:opacity-40"
          style={{
            background: busy ? "rgba(74,222,128,0.10)" : "rgba(74,222,128,0.18)",
            border: "1px solid rgba(74,222,128,0.45)",
            color: "rgba(187,247,208,0.98)",
          }}
        >
          {busy ? (
            <>
              <Loader2 size={14} className="animate-spin" />
              {texts.translating}
            </>
          ) : (
            <>
              <Languages size={14} />
              {texts.translate}
              <span className="text-[10px] opacity-60">(Ctrl+Enter)</span>
            </>
          )}
        </button>
      </div>

      <div className="flex min-h-0 flex-1 flex-col gap-1.5">
        <div className="flex items-center justify-between">
          <span className="flex items-center gap-1 font-mono text-[11px] text-white/60">
            {texts.output}
            {busy && <Loader2 size={11} className="animate-spin" />}
          </span>
          <button
            type="button"
            data-testid="translator-copy"
            title={texts.copy}
            disabled={!hasResult}
            onClick={() => void onCopy()}
            className="flex items-center gap-1 rounded px-1.5 py-0.5 text-[10px] text-white/70 disabled:opacity-30"
            style={copied ? { background: "rgba(74,222,128,0.15)", color: "rgba(187,247,208,0.98)" } : undefined}
          >
            {copied ? <Check size={11} /> : <Copy size={11} />}
            {copied ? texts.copied : texts.copy}
          </button>
        </div>
        <div
          data-testid="translator-output"
          className="min-h-[120px] flex-1 overflow-y-auto rounded-md p-2 text-[13px] break-words whitespace-pre-wrap select-text"
          style={{ background: "rgba(74,222,128,0.04)", border: "1px solid rgba(74,222,128,0.20)" }}
        >
          {error !== null ? (
            <span style={{ color: "rgba(252,165,165,0.9)" }}>❌ {error}</span>
          ) : hasResult ? (
            translated
          ) : (
            <span className="text-white/30">{busy ? texts.translating : texts.idle}</span>
          )}
        </div>
        {truncated && (
          <div data-testid="translator-truncated" className="font-mono text-[10px]" style={{ color: "rgba(252,211,77,0.85)" }}>
            {texts.truncated}
          </div>
        )}
      </div>
    </div>
  );
}
