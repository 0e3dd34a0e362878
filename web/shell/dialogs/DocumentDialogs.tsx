import { useEffect } from "react";
import { useAppStoreApi } from "../store";
import { ChoiceDialog } from "./ChoiceDialog";
import { ConfirmDialog } from "./ConfirmDialog";
import { TranslateSetupDialog } from "./TranslateSetupDialog";

/**
 * Under WebDriver (end-to-end tests) the page hands its store to the driver, which loads files
 * through it the way the file chooser would. A page the user runs never sees this.
 */
function useAutomationHandle() {
  const store = useAppStoreApi();
  useEffect(() => {
    if (navigator.webdriver === true) (window as { __qorvelStore?: unknown }).__qorvelStore = store;
  }, [store]);
}

/** The confirm, choice and translate-setup dialogs, placed over everything else by the frame. */
export function DocumentDialogs() {
  useAutomationHandle();
  return (
    <>
      <ConfirmDialog />
      <ChoiceDialog />
      <TranslateSetupDialog />
    </>
  );
}
