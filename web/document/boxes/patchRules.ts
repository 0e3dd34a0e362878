// How one box's drag turns into a patch, and how a patch of one box spreads over the selected
// group. Pure: lists in, lists out. Items that do not change keep their object, and a change that
// changes nothing gives back the very list it was given, so no undo step is recorded for it.
import type { PageItem } from "../model/records";

/** The smallest width and height of a box, in page units. */
export const MIN_BOX_SIZE = 10;

export type HandleKind = "nw" | "ne" | "sw" | "se" | "n" | "s" | "e" | "w";
export type DragKind = "move" | HandleKind;

export const HANDLE_KINDS: readonly HandleKind[] = ["nw", "ne", "sw", "se", "n", "s", "e", "w"];

export interface BoxRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** The fields a box's own controls change. */
export type ItemPatch = Partial<Pick<PageItem, "x" | "y" | "w" | "h" | "text" | "fontSize" | "visible">>;

/** The patch of a drag of `kind` that has travelled (dx, dy) page units from the box at `start`. */
export function dragPatch(kind: DragKind, start: BoxRect, dx: number, dy: number): ItemPatch {
  const { x: x0, y: y0, w: w0, h: h0 } = start;
  const growW = (d: number) => Math.max(MIN_BOX_SIZE, w0 + d);
  const growH = (d: number) => Math.max(MIN_BOX_SIZE, h0 + d);
  switch (kind) {
    case "move":
      return { x: x0 + dx, y: y0 + dy };
    case "nw": {
      const w = growW(-dx);
      const h = growH(-dy);
      return { w, h, x: x0 + (w0 - w), y: y0 + (h0 - h) };
    }
    case "ne": {
      const h = growH(-dy);
      return { w: growW(dx), h, y: y0 + (h0 - h) };
    }
    case "sw": {
      const w = growW(-dx);
      return { w, h: growH(dy), x: x0 + (w0 - w) };
    }
    case "se":
      return { w: growW(dx), h: growH(dy) };
    case "n": {
      const h = growH(-dy);
      return { h, y: y0 + (h0 - h) };
    }
    case "s":
      return { h: growH(dy) };
    case "w": {
      const w = growW(-dx);
      return { w, x: x0 + (w0 - w) };
    }
    case "e":
      return { w: growW(dx) };
  }
}

function withPatch(item: PageItem, patch: ItemPatch): PageItem {
  for (const key of Object.keys(patch) as (keyof ItemPatch)[]) {
    if (patch[key] !== undefined && patch[key] !== item[key]) return { ...item, ...definedOnly(patch) };
  }
  return item;
}

function definedOnly(patch: ItemPatch): ItemPatch {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(patch)) if (value !== undefined) out[key] = value;
  return out as ItemPatch;
}

/** Replaces the entries `change` gives a new object for; the list itself when none changes. */
export function mapItems(items: readonly PageItem[], change: (item: PageItem, index: number) => PageItem): PageItem[] {
  let out: PageItem[] | null = null;
  for (let i = 0; i < items.length; i++) {
    const before = items[i]!;
    const after = change(before, i);
    if (after !== before) {
      out ??= items.slice();
      out[i] = after;
    }
  }
  return out ?? (items as PageItem[]);
}

/**
 * Applies a patch of box `id` to the page's list. When that box is selected together with others:
 * a size patch scales every other selected box by the patched box's change of width and height
 * (whole units, at least 10, positions kept); a move moves them by the same change of x and y.
 * Text, font size and visibility always go to the patched box alone.
 */
export function applyPatch(items: readonly PageItem[], id: string, patch: ItemPatch): PageItem[] {
  const target = items.find((item) => item.id === id);
  if (!target) return items as PageItem[];
  const grouped = target.selected && items.some((item) => item.selected && item.id !== id);
  const own = (item: PageItem) => (item.id === id ? withPatch(item, patch) : item);
  if (!grouped) return mapItems(items, own);

  if (patch.w !== undefined || patch.h !== undefined) {
    const rw = patch.w !== undefined && target.w > 0 ? patch.w / target.w : null;
    const rh = patch.h !== undefined && target.h > 0 ? patch.h / target.h : null;
    const scaled = (size: number, ratio: number | null) =>
      ratio === null ? size : Math.max(MIN_BOX_SIZE, Math.round(size * ratio));
    return mapItems(items, (item) => {
      if (item.id === id) return withPatch(item, patch);
      if (!item.selected) return item;
      return withPatch(item, { w: scaled(item.w, rw), h: scaled(item.h, rh) });
    });
  }
  if (patch.x !== undefined || patch.y !== undefined) {
    const ddx = patch.x !== undefined ? patch.x - target.x : 0;
    const ddy = patch.y !== undefined ? patch.y - target.y : 0;
    return mapItems(items, (item) => {
      if (item.id === id) return withPatch(item, patch);
      if (!item.selected || (ddx === 0 && ddy === 0)) return item;
      return { ...item, x: item.x + ddx, y: item.y + ddy };
    });
  }
  return mapItems(items, own);
}

/** Without `id`'s box: the box's delete action. */
export function withoutItem(items: readonly PageItem[], id: string): PageItem[] {
  return items.some((item) => item.id === id) ? items.filter((item) => item.id !== id) : (items as PageItem[]);
}

/**
 * A click on a box: additive flips that box only; otherwise that box flips and every other box is
 * deselected (so a click on the only selected box deselects it).
 */
export function selectItem(items: readonly PageItem[], id: string, additive: boolean): PageItem[] {
  if (!items.some((item) => item.id === id)) return items as PageItem[];
  return mapItems(items, (item) => {
    if (item.id === id) return { ...item, selected: !item.selected };
    if (additive || !item.selected) return item;
    return { ...item, selected: false };
  });
}

/** Every box deselected; the list itself when none was selected. */
export function deselectAll(items: readonly PageItem[]): PageItem[] {
  return mapItems(items, (item) => (item.selected ? { ...item, selected: false } : item));
}

/** Without the selected boxes; the list itself when none was selected. */
export function withoutSelected(items: readonly PageItem[]): PageItem[] {
  return items.some((item) => item.selected) ? items.filter((item) => !item.selected) : (items as PageItem[]);
}
