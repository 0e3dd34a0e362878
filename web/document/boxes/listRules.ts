// The extracted-items list's rules: row clicks with the range anchor, and the bulk bar's changes
// of the selected items. Pure; a change that changes nothing gives back the list it was given.
import type { PageItem } from "../model/records";
import { mapItems, MIN_BOX_SIZE, type BoxRect } from "./patchRules";

export const MIN_FONT_SIZE = 6;
export const MAX_FONT_SIZE = 72;

export function clampFont(size: number): number {
  return Math.min(MAX_FONT_SIZE, Math.max(MIN_FONT_SIZE, size));
}

export interface RowModifiers {
  shift: boolean;
  /** Ctrl, or Cmd on a Mac keyboard. */
  ctrl: boolean;
}

export interface RowClickOutcome {
  items: PageItem[];
  anchor: string | null;
}

const setSelected = (item: PageItem, selected: boolean) => (item.selected === selected ? item : { ...item, selected });

/**
 * A click on a row. Shift takes a range from the anchor (the remembered one while its item exists,
 * else the first selected item) and keeps it; Ctrl flips the row; a plain click flips the row and
 * deselects the rest. Ctrl and plain clicks make the row the anchor.
 */
export function clickRow(
  items: readonly PageItem[],
  id: string,
  mods: RowModifiers,
  anchor: string | null,
): RowClickOutcome {
  const clicked = items.findIndex((item) => item.id === id);
  if (clicked < 0) return { items: items as PageItem[], anchor };
  if (mods.shift) {
    const from =
      anchor !== null && items.some((item) => item.id === anchor)
        ? anchor
        : (items.find((item) => item.selected)?.id ?? null);
    const at = from === null ? -1 : items.findIndex((item) => item.id === from);
    if (at < 0) return { items: mapItems(items, (item) => setSelected(item, item.id === id)), anchor: id };
    const lo = Math.min(at, clicked);
    const hi = Math.max(at, clicked);
    return { items: mapItems(items, (item, index) => setSelected(item, index >= lo && index <= hi)), anchor: from };
  }
  if (mods.ctrl) {
    return { items: mapItems(items, (item) => (item.id === id ? setSelected(item, !item.selected) : item)), anchor: id };
  }
  return {
    items: mapItems(items, (item) => (item.id === id ? setSelected(item, !item.selected) : setSelected(item, false))),
    anchor: id,
  };
}

/** What the bulk bar and the header show about the selection. */
export interface SelectionSummary {
  count: number;
  /** The selected items' font size when they all share it. */
  sharedFontSize: number | null;
  /** The selected items' width in whole units when they all round to it. */
  sharedWidth: number | null;
  /** At least one selected and every selected item visible. */
  allVisible: boolean;
  /** The first selected item in list order. */
  firstSelectedId: string | null;
  allSelected: boolean;
}

export function summarise(items: readonly PageItem[]): SelectionSummary {
  const selected = items.filter((item) => item.selected);
  const shared = <T>(values: T[]): T | null => (values.length > 0 && values.every((v) => v === values[0]) ? values[0]! : null);
  return {
    count: selected.length,
    sharedFontSize: shared(selected.map((item) => item.fontSize)),
    sharedWidth: shared(selected.map((item) => Math.round(item.w))),
    allVisible: selected.length > 0 && selected.every((item) => item.visible),
    firstSelectedId: selected[0]?.id ?? null,
    allSelected: items.length > 0 && selected.length === items.length,
  };
}

function mapSelected(items: readonly PageItem[], change: (item: PageItem) => PageItem): PageItem[] {
  return mapItems(items, (item) => (item.selected ? change(item) : item));
}

function withFont(item: PageItem, size: number): PageItem {
  const fontSize = clampFont(size);
  return fontSize === item.fontSize ? item : { ...item, fontSize };
}

/** The font −1 / +1 buttons. */
export function shiftFont(items: readonly PageItem[], delta: number): PageItem[] {
  return mapSelected(items, (item) => withFont(item, item.fontSize + delta));
}

/** A field's text read as a whole number, or null when it is not one. */
export function wholeNumber(text: string): number | null {
  const n = Number.parseInt(text.trim(), 10);
  return Number.isFinite(n) ? n : null;
}

/** The font field, applied at every change of its text; text that is not a number changes nothing. */
export function fontFromText(items: readonly PageItem[], text: string): PageItem[] {
  const n = wholeNumber(text);
  return n === null ? (items as PageItem[]) : mapSelected(items, (item) => withFont(item, n));
}

/** `item` resized to w × h about its old centre. */
function resizedAboutCentre(item: PageItem, w: number, h: number): PageItem {
  if (w === item.w && h === item.h) return item;
  return { ...item, w, h, x: item.x - (w - item.w) / 2, y: item.y - (h - item.h) / 2 };
}

/** The box −1 / +1 buttons: one unit less or more on every side, at least 10 × 10. */
export function growBoxes(items: readonly PageItem[], delta: number): PageItem[] {
  return mapSelected(items, (item) =>
    resizedAboutCentre(item, Math.max(MIN_BOX_SIZE, item.w + 2 * delta), Math.max(MIN_BOX_SIZE, item.h + 2 * delta)),
  );
}

/** The largest width the width field gives a box. */
export const MAX_FIELD_WIDTH = 2000;

/**
 * The width field, applied at every change: each selected box takes the width, kept within 10 to
 * 2000, with its ratio and centre. `from` gives the boxes as they were when the typing began, so
 * that the digits passed on the way ("1" and "10" of "100" stop at the 10-unit floor) do not
 * squash the ratio.
 */
export function widthFromText(items: readonly PageItem[], text: string, from?: ReadonlyMap<string, BoxRect>): PageItem[] {
  const n = wholeNumber(text);
  if (n === null) return items as PageItem[];
  const w = Math.min(MAX_FIELD_WIDTH, Math.max(MIN_BOX_SIZE, n));
  return mapSelected(items, (item) => {
    const base = from?.get(item.id) ?? item;
    const h = base.w > 0 ? Math.max(MIN_BOX_SIZE, (w * base.h) / base.w) : base.h;
    const cx = base.x + base.w / 2;
    const cy = base.y + base.h / 2;
    const x = cx - w / 2;
    const y = cy - h / 2;
    return item.w === w && item.h === h && item.x === x && item.y === y ? item : { ...item, x, y, w, h };
  });
}

/** Hides the selected items when they are all visible, else shows them all. */
export function toggleSelectedVisibility(items: readonly PageItem[]): PageItem[] {
  const visible = !summarise(items).allVisible;
  return mapSelected(items, (item) => (item.visible === visible ? item : { ...item, visible }));
}

/** The header's button: deselects all when every item is selected, else selects all. */
export function toggleSelectAll(items: readonly PageItem[]): PageItem[] {
  const selected = !summarise(items).allSelected;
  return mapItems(items, (item) => setSelected(item, selected));
}

/** One row's own font control. */
export function shiftItemFont(items: readonly PageItem[], id: string, delta: number): PageItem[] {
  return mapItems(items, (item) => (item.id === id ? withFont(item, item.fontSize + delta) : item));
}

/** One row's eye button (and the panel's double-click). */
export function toggleItemVisibility(items: readonly PageItem[], id: string): PageItem[] {
  return mapItems(items, (item) => (item.id === id ? { ...item, visible: !item.visible } : item));
}

/** The row's main line: the edited text, else the translation, else null for the empty mark. */
export function rowText(item: PageItem): string | null {
  return item.text || item.translated || null;
}

/** The row's small line: the recognised text when there is one and it differs from the translation. */
export function rowOriginal(item: PageItem): string | null {
  return item.original !== "" && item.original !== item.translated ? item.original : null;
}
