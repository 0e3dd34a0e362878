import { useAppStore } from "../store";
import { dialogOfKind } from "./dialogSlice";
import { DialogFrame, DialogMessage, DialogTitle } from "./DialogFrame";

/** The root's choice dialog: one full-width button per option; the backdrop answers none. */
export function ChoiceDialog() {
  const state = useAppStore((s) => dialogOfKind(s.openDialog, "choice"));
  const answerDialog = useAppStore((s) => s.answerDialog);
  if (state === null) return null;
  const answer = (value: string | null) => answerDialog("choice", value);
  return (
    <DialogFrame testId="choice-dialog" onDismiss={() => answer(null)} minWidth={340} maxWidth={460} border="rgba(167,139,250,0.4)">
      {state.title !== undefined && state.title !== "" && <DialogTitle>{state.title}</DialogTitle>}
      <DialogMessage>{state.message}</DialogMessage>
      <div className="mt-4 flex flex-col gap-2 font-mono text-[11px]">
        {state.options.map((option) => (
          <button
            key={option.value}
            data-testid={`choice-${option.value}`}
            className={
              option.primary
                ? "w-full rounded-md px-3 py-2 text-left font-semibold text-white"
                : "w-full rounded-md border border-white/15 px-3 py-2 text-left text-white/80 hover:bg-white/5"
            }
            style={option.primary ? { background: "rgba(139,92,246,0.85)" } : undefined}
            onClick={() => answer(option.value)}
          >
            {option.label}
          </button>
        ))}
      </div>
    </DialogFrame>
  );
}
