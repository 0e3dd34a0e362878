// The work panel's lines for the message log, as system entries.
import type { AppStore } from "../../shell/store";

export function logSystem(store: AppStore, text: string): void {
  store.getState().pushMsg({ role: "system", content: text });
}
