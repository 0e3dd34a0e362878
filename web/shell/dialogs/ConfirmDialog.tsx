import { useAppStore } from "../store";
import { dialogOfKind } from "./dialogSlice";
import { DialogFrame, DialogMessage, DialogTitle } from "./DialogFrame";

/** The root's confirm dialog: cancel (focused) and confirm; the backdrop answers "no". */
export function ConfirmDialog() {
  const state = useAppStore((s) => dialogOfKind(s.openDialog, "confirm"));
  const answerDialog = useAppStore((s) => s.answerDialog);
  if (state === null) return null;
  const answer = (value: boolean) => answerDialog("confirm", value);
  return (
    <DialogFrame testId="confirm-dialog" onDismiss={() => answer(false)} minWidth={320} maxWidth={448} border="rgba(0,212,255,0.35)">
      {state.title !== undefined && state.title !== "" && <DialogTitle>{state.title}</DialogTitle>}
      <DialogMessage>{state.message}</DialogMessage>
      <div className="mt-4 flex justify-end gap-2 font-mono text-[11px]">
        <button
          data-testid="confirm-cancel"
          autoFocus
          className="rounded-md border border-white/15 px-3 py-1.5 text-white/70 hover:bg-white/5"
          onClick={() => answer(false)}
        >
          {state.cancelLabel}
        </button>
        <button
          data-testid="confirm-ok"
          className="rounded-md px-3 py-1.5 font-semibold text-black"
          style={{ background: "rgba(0,212,255,0.9)" }}
          onClick={() => answer(true)}
        >
          {state.confirmLabel}
        </button>
      </div>
    </DialogFrame>
  );
}
