import { memo, useMemo, useRef } from "react";
import { useI18n } from "../../shell/I18nContext";
import { useAppStore } from "../../shell/store";
import type { PanelMode } from "../panelSlice";
import { searchText } from "../search/searchTexts";
import { displayedMessages, type SearchSubType } from "./displayedMessages";
import type { ChatMessage } from "./logSlice";
import { LogBox } from "./LogBox";
import { MessageEntry } from "./MessageEntry";
import { createShownParts } from "./shownParts";
import { useScrollToEndOnChange } from "./useFrameEffects";

const MessageList = memo(function MessageList(props: { entries: readonly ChatMessage[]; logLength: number; emptyText: string | null }) {
  const ref = useRef<HTMLDivElement>(null);
  // Entries drawn with the list's first picture do not fade in; every later one does.
  const firstIds = useRef<Set<string> | null>(null);
  if (firstIds.current === null) firstIds.current = new Set(props.entries.map((m) => m.id));
  useScrollToEndOnChange(ref, props.logLength, "smooth");
  return (
    <div ref={ref} data-testid="message-list" className="flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto px-3 py-2 select-text">
      {props.emptyText !== null && (
        <div data-testid="message-list-empty" className="m-auto text-center font-mono text-[11px] text-white/30">
          {props.emptyText}
        </div>
      )}
      {props.entries.map((m) => (
        <MessageEntry key={m.id} message={m} fadeIn={!firstIds.current!.has(m.id)} />
      ))}
    </div>
  );
});

/** The shown part of the log: the message list and, when it has status lines, the log box. */
export function PanelLog({ mode, subType }: { mode: Exclude<PanelMode, "translator">; subType: SearchSubType }) {
  const { uiLang } = useI18n();
  const log = useAppStore((s) => s.chatMessages);
  const split = useMemo(() => createShownParts(), []);
  const shown = useMemo(() => displayedMessages(log, mode, subType), [log, mode, subType]);
  const { entries, systemLines } = split(shown);
  const emptyText = shown.length > 0 ? null : searchText(uiLang, mode === "search" ? "emptySearch" : "emptyTranslate");
  return (
    <>
      <MessageList entries={entries} logLength={log.length} emptyText={emptyText} />
      {systemLines.length > 0 && <LogBox lines={systemLines} />}
    </>
  );
}
