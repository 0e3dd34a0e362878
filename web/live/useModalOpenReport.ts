import { useEffect, useRef } from "react";
import { report } from "../shell/bridge";

/**
 * Counts a dialog of the page in the shell's layout state while it is open (`set_modal_open`), so
 * that a docked main window never lets clicks through it. Every change is reported once, and a
 * dialog that goes away while open is reported closed.
 */
export function useModalOpenReport(open: boolean): void {
  const reported = useRef(false);
  useEffect(() => {
    if (open === reported.current) return;
    reported.current = open;
    report("set_modal_open", { open });
  }, [open]);
  useEffect(
    () => () => {
      if (reported.current) report("set_modal_open", { open: false });
    },
    [],
  );
}
