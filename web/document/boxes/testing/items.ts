import type { PageItem } from "../../model/records";

/** A box with plain defaults; `over` gives what the case is about. */
export function item(id: string, over: Partial<PageItem> = {}): PageItem {
  return {
    id,
    x: 0,
    y: 0,
    w: 100,
    h: 40,
    original: "",
    translated: "",
    text: "",
    visible: true,
    fontSize: 14,
    selected: false,
    ...over,
  };
}

/** The ids of the selected boxes, in list order. */
export function selectedIds(items: readonly PageItem[]): string[] {
  return items.filter((entry) => entry.selected).map((entry) => entry.id);
}
