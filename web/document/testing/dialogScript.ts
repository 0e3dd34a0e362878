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
    const open = state.openDialog;
    if (open === null || open.id === previous.openDialog?.id) return;
    if (open.kind === "confirm") {
      const { title, message, confirmLabel, cancelLabel } = open;
      seen.push({ kind: "confirm", title, message, labels: [cancelLabel, confirmLabel] });
      const answer = script.length > 0 ? script.shift() : true;
      queueMicrotask(() => store.getState().answerDialog("confirm", answer === true));
    }
    if (open.kind === "choice") {
      const { title, message, options } = open;
      seen.push({ kind: "choice", title, message, labels: options.map((o) => o.label) });
      const answer = script.length > 0 ? script.shift() : null;
      queueMicrotask(() => store.getState().answerDialog("choice", typeof answer === "string" ? answer : null));
    }
  });
  return { seen, unsubscribe };
}
