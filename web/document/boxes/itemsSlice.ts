// The one change path of the pages' text boxes, with each page's undo history.
import type { SliceCreator } from "../../shell/store";
import type { PageItem } from "../model/records";
import { dropPages, emptyHistory, recordChange, takeUndo, type History } from "./history";
import { selectItem } from "./patchRules";

export type ItemsUpdate = PageItem[] | ((current: PageItem[]) => PageItem[]);

export interface ItemsSlice {
  /** Earlier item lists per page and the last push; not stored. */
  itemHistory: History<PageItem[]>;
  /**
   * Replaces the items of a page (the current one unless given): the one way, besides undo, in
   * which boxes change. A new list is recorded for undo. Nothing without such a page.
   */
  setItems(update: ItemsUpdate, pageId?: string): void;
  /**
   * A click on a box of the current page: additive flips that box alone; otherwise it flips and
   * every other box is deselected.
   */
  handleItemSelect(id: string, additive: boolean): void;
  /** Restores the current page's previous list; false when there is none. */
  undoItems(): boolean;
  /** Empties the current page's boxes (undoable), shows hidden boxes and ends partial re-translation. */
  handleItemsReset(): void;
  /** Drops the histories of these pages, or all of them with the last push. */
  dropHistories(pageIds: readonly string[] | "all"): void;
}

const NO_ITEMS: PageItem[] = [];

export const createItemsSlice: SliceCreator<ItemsSlice> = (set, get, env) => ({
  itemHistory: emptyHistory(),

  setItems: (update, pageId) => {
    const state = get();
    const id = pageId ?? state.currentPageId;
    if (id === null || !state.pages.some((page) => page.id === id)) return;
    const current = state.pageItemsMap[id] ?? NO_ITEMS;
    const next = typeof update === "function" ? update(current) : update;
    if (next === current) return;
    set({
      itemHistory: recordChange(state.itemHistory, id, current, env.now()),
      pageItemsMap: { ...state.pageItemsMap, [id]: next },
    });
  },

  handleItemSelect: (id, additive) => get().setItems((current) => selectItem(current, id, additive)),

  undoItems: () => {
    const state = get();
    const id = state.currentPageId;
    if (id === null) return false;
    const undone = takeUndo(state.itemHistory, id);
    if (undone === null) return false;
    set({ itemHistory: undone.history, pageItemsMap: { ...state.pageItemsMap, [id]: undone.restored } });
    return true;
  },

  handleItemsReset: () => {
    get().setItems([]);
    set({ boxesHidden: false });
    get().exitPartialRetranslateMode();
  },

  dropHistories: (pageIds) => {
    const { itemHistory } = get();
    const next = dropPages(itemHistory, pageIds);
    if (next !== itemHistory) set({ itemHistory: next });
  },
});
