// The work panel's lines for the message log, as system entries.
import type { AppStore } from "../../shell/store";

export function logSystem(store: AppStore, text: string): void {
  const state = store.getState() as unknown as { pushMsg?: (msg: { role: "system"; text: string }) => unknown };
  if (state.pushMsg) state.pushMsg({ role: "system", text });
  else console.log(text);
}
