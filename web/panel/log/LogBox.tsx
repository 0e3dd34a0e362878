import { memo, useMemo, useRef } from "react";
import { AlertCircle } from "lucide-react";
import { useI18n } from "../../shell/I18nContext";
import type { ChatMessage } from "./logSlice";
import { createChunker } from "./chunks";
import { logTexts } from "./logTexts";
import { useScrollToEndOnChange } from "./useFrameEffects";

const LogLine = memo(function LogLine({ text }: { text: string }) {
  const failed = text.startsWith("❌");
  return (
    <div data-testid="log-line" className="flex gap-1 font-mono text-[11px] break-words whitespace-pre-wrap" style={{ color: "rgba(229,231,235,0.55)" }}>
      {failed && <AlertCircle size={12} className="mt-[2px] shrink-0 text-red-400" data-testid="log-line-error" />}
      <span className="min-w-0">{text}</span>
    </div>
  );
});

/** One run of lines: drawn again only when its own lines change. */
const LogLines = memo(function LogLines({ lines }: { lines: readonly ChatMessage[] }) {
  return (
    <div>
      {lines.map((m) => (
        <LogLine key={m.id} text={m.content} />
      ))}
    </div>
  );
});

/** The status and error lines of the shown log, newest at the bottom, drawn in runs (see chunks.ts). */
export const LogBox = memo(function LogBox({ lines }: { lines: readonly ChatMessage[] }) {
  const { uiLang } = useI18n();
  const ref = useRef<HTMLDivElement>(null);
  const chunk = useMemo(() => createChunker<ChatMessage>(), []);
  const runs = chunk(lines);
  useScrollToEndOnChange(ref, lines.length, "auto");
  return (
    <div
      ref={ref}
      data-testid="log-box"
      className="max-h-[140px] shrink-0 overflow-y-auto px-3 py-2 select-text"
      style={{ borderTop: "1px solid rgba(255,255,255,0.08)", background: "rgba(0,0,0,0.18)" }}
    >
      <div data-testid="log-heading" className="mb-1 flex items-center gap-1 font-mono text-[10px] font-bold text-white/40">
        <AlertCircle size={11} />
        {logTexts(uiLang).logs(lines.length)}
      </div>
      {runs.map((run, k) => (
        <LogLines key={k} lines={run} />
      ))}
    </div>
  );
});
