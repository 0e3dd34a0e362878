// The window's keys for boxes and pages: Delete and Backspace, Escape, Ctrl/Cmd+Z. Draws nothing.
import { useEffect } from "react";
import { useAppStoreApi, type AppState } from "../../shell/store";
import { isTyping, keyAction, type KeyContext } from "./keyRules";
import { deselectAll, withoutSelected } from "./patchRules";

function keyContext(state: AppState): KeyContext {
  const page = state.currentPageId;
  return {
    hasCurrentPage: page !== null,
    hasSelection: page !== null && (state.pageItemsMap[page] ?? []).some((item) => item.selected),
    dialogOpen: state.openDialog !== null || state.showSettings,
    partialRetranslate: state.partialRetranslateMode,
    translating: state.translating,
  };
}

export function ItemKeys() {
  const store = useAppStoreApi();
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented) return;
      const state = store.getState();
      const inField = isTyping(e);
      const action = keyAction(
        { key: e.key, ctrlKey: e.ctrlKey, metaKey: e.metaKey, shiftKey: e.shiftKey, altKey: e.altKey, inField },
        keyContext(state),
      );
      switch (action) {
        case "deleteSelected":
          e.preventDefault();
          state.setItems(withoutSelected);
          break;
        case "deselect":
          e.preventDefault();
          state.setItems(deselectAll);
          break;
        case "deletePage":
          state.handleDeletePage(state.currentPageId!);
          break;
        case "undo":
          if (state.undoItems()) e.preventDefault();
          break;
        case null:
          break;
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [store]);
  return null;
}
