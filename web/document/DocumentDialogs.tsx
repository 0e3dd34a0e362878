import { ChoiceDialog } from "./ChoiceDialog";
import { ConfirmDialog } from "./ConfirmDialog";
import { TranslateSetupDialog } from "./TranslateSetupDialog";

/** The confirm, choice and translate-setup dialogs, placed over everything else by the frame. */
export function DocumentDialogs() {
  return (
    <>
      <ConfirmDialog />
      <ChoiceDialog />
      <TranslateSetupDialog />
    </>
  );
}
