// The message log: questions, running requests, answers and the status lines every part writes.
import type { SliceCreator } from "../../shell/store";
import type { Citation, LensMatch } from "../../shell/commands";

export interface ChatMessage {
  /** Unique within the log. */
  id: string;
  role: "user" | "pending" | "assistant" | "system";
  content: string;
  citations?: Citation[];
  searchQueries?: string[];
  lensMatches?: LensMatch[];
}

export type NewChatMessage = Omit<ChatMessage, "id"> & { id?: string };

export interface LogSlice {
  /** The log; never emptied while the page lives. */
  chatMessages: ChatMessage[];
  /** Appends an entry (made an id as epoch ms, "-" and a random fraction unless given); returns the id. */
  pushMsg(msg: NewChatMessage): string;
  removeMsg(id: string): void;
}

export const createLogSlice: SliceCreator<LogSlice> = (set, get, env) => ({
  chatMessages: [],
  pushMsg: (msg) => {
    const id = msg.id ?? `${env.now()}-${Math.random()}`;
    set({ chatMessages: [...get().chatMessages, { ...msg, id }] });
    return id;
  },
  removeMsg: (id) => {
    const messages = get().chatMessages;
    if (messages.some((m) => m.id === id)) set({ chatMessages: messages.filter((m) => m.id !== id) });
  },
});
