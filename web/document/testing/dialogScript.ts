import type { AppStore } from "../../shell/store";

export interface SeenDialog {
  kind: "confirm" | "choice";
  title?: string;
  message: string;
  labels: string[];
}

/**
 * Plays the user for the confirm and choice dialogs: each dialog that opens is recorded and
 * answered with the next scripted answer (true/false for a confirm, a value or null for a choice).
 * With the script used up, confirms answer true and choices null.
 */
export function answerDialogs(store: AppStore, script: (boolean | string | null)[] = []) {
  const seen: SeenDialog[] = [];
  const unsubscribe = store.subscribe((state, previous) => {
    if (state.confirmState.open && state.confirmState !== previous.confirmState) {
      const { title, message, confirmLabel, cancelLabel } = state.confirmState;
      seen.push({ kind: "confirm", title, message, labels: [cancelLabel, confirmLabel] });
      const answer = script.length > 0 ? script.shift() : true;
      queueMicrotask(() => store.getState().answerConfirm(answer === true));
    }
    if (state.choiceState.open && state.choiceState !== previous.choiceState) {
      const { title, message, options } = state.choiceState;
      seen.push({ kind: "choice", title, message, labels: options.map((o) => o.label) });
      const answer = script.length > 0 ? script.shift() : null;
      queueMicrotask(() => store.getState().answerChoice(typeof answer === "string" ? answer : null));
    }
  });
  return { seen, unsubscribe };
}
