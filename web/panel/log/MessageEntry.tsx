import { memo, useRef, useState } from "react";
import { Loader2 } from "lucide-react";
import { useI18n } from "../../shell/I18nContext";
import type { ChatMessage } from "./logSlice";
import { logTexts } from "./logTexts";
import { LensTiles } from "./LensTiles";
import { SourcesBox } from "./SourcesBox";
import { useFadeIn } from "./useFrameEffects";

/**
 * One entry of the message list: a question, a running request or an answer. It fades in when it
 * is first drawn, unless its id is among those the list had drawn before.
 */
export const MessageEntry = memo(function MessageEntry({ message, drawnBefore }: { message: ChatMessage; drawnBefore: ReadonlySet<string> }) {
  const { uiLang } = useI18n();
  const ref = useRef<HTMLDivElement>(null);
  const [fadeIn] = useState(() => !drawnBefore.has(message.id));
  useFadeIn(ref, fadeIn);

  if (message.role === "user") {
    return (
      <div ref={ref} data-testid="msg-user" className="flex justify-end">
        <div
          className="max-w-[85%] rounded-lg px-3 py-2 text-[12px] break-words whitespace-pre-wrap"
          style={{ background: "rgba(0,212,255,0.15)", border: "1px solid rgba(0,212,255,0.3)" }}
        >
          {message.content}
        </div>
      </div>
    );
  }
  if (message.role === "pending") {
    return (
      <div ref={ref} data-testid="msg-pending" className="flex items-center gap-2 text-[12px] text-white/70">
        <Loader2 size={14} className="shrink-0 animate-spin text-[rgba(0,212,255,0.9)]" />
        <span>{message.content || logTexts(uiLang).working}</span>
      </div>
    );
  }
  return (
    <div ref={ref} data-testid="msg-assistant" className="flex max-w-[90%] min-w-0 flex-col">
      <div
        data-testid="msg-assistant-text"
        className="rounded-lg px-3 py-2 text-[12px] break-words whitespace-pre-wrap"
        style={{ background: "rgba(255,255,255,0.04)", border: "1px solid rgba(255,255,255,0.08)" }}
      >
        {message.content}
      </div>
      {message.lensMatches && message.lensMatches.length > 0 && <LensTiles matches={message.lensMatches} />}
      {message.citations && message.citations.length > 0 && (
        <SourcesBox citations={message.citations} searchQueries={message.searchQueries} />
      )}
    </div>
  );
});
