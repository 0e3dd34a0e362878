// Which part of the log the work panel shows, and how that part splits into the message list and
// the log box. No React, no DOM.
import type { ChatMessage } from "./logSlice";
import type { PanelMode } from "../panelSlice";

export type SearchSubType = "normal" | "advanced";

/**
 * The part of the log the panel shows: the whole log in translate mode and for the advanced search
 * kind; for the normal kind, from the last question to the end, or only the running requests while
 * no question has been asked.
 */
export function displayedMessages(log: readonly ChatMessage[], mode: PanelMode, subType: SearchSubType): readonly ChatMessage[] {
  if (mode !== "search" || subType === "advanced") return log;
  for (let i = log.length - 1; i >= 0; i--) {
    if (log[i]!.role === "user") return i === 0 ? log : log.slice(i);
  }
  return log.filter((m) => m.role === "pending");
}
