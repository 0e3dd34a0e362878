import { memo, useLayoutEffect, useMemo, useRef } from "react";
import { useI18n } from "../../shell/I18nContext";
import { useAppStore } from "../../shell/store";
import type { PanelMode } from "../panelSlice";
import { searchText } from "../search/searchTexts";
import { displayedMessages, type SearchSubType } from "./displayedMessages";
import type { ChatMessage } from "./logSlice";
import { createChunker } from "./chunks";
import { LogBox } from "./LogBox";
import { MessageEntry } from "./MessageEntry";
import { createShownParts } from "./shownParts";
import { useScrollToEndOnChange } from "./useFrameEffects";

/** One run of entries (see chunks.ts): drawn again only when its own entries change. */
const EntryRun = memo(function EntryRun({ entries, seen }: { entries: readonly ChatMessage[]; seen: ReadonlySet<string> }) {
  return (
    <div className="flex flex-col gap-2">
      {entries.map((m) => (
        <MessageEntry key={m.id} message={m} drawnBefore={seen} />
      ))}
    </div>
  );
});

const MessageList = memo(function MessageList(props: { entries: readonly ChatMessage[]; logLength: number; emptyText: string | null }) {
  const ref = useRef<HTMLDivElement>(null);
  const chunk = useMemo(() => createChunker<ChatMessage>(), []);
  const runs = chunk(props.entries);
  // The ids the list has drawn: entries drawn with its first picture do not fade in, every later one
  // does once, and one drawn again (its run re-cut after a removal) does not fade a second time.
  const seen = useRef<Set<string> | null>(null);
  if (seen.current === null) seen.current = new Set(props.entries.map((m) => m.id));
  useLayoutEffect(() => {
    for (const m of props.entries) seen.current!.add(m.id);
  }, [props.entries]);
  useScrollToEndOnChange(ref, props.logLength, "smooth");
  return (
    <div ref={ref} data-testid="message-list" className="flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto px-3 py-2 select-text">
      {props.emptyText !== null && (
        <div data-testid="message-list-empty" className="m-auto text-center font-mono text-[11px] text-white/30">
          {props.emptyText}
        </div>
      )}
      {runs.map((run, k) => (
        <EntryRun key={k} entries={run} seen={seen.current!} />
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
