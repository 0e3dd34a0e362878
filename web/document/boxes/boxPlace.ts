// Where a box, its handle frame and its toolbar stand on the display, as the style values the
// elements carry. The rendered boxes and a drag in progress write the very same values, so that a
// drag shown by direct writes and the render that follows its release agree to the pixel.
import type { PageItem } from "../model/records";
import { HANDLE_REACH } from "./boxPaint";

export interface BoxPlace {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** The box's display rectangle at `scale` display pixels per page unit. */
export function boxPlace(item: Pick<PageItem, "x" | "y" | "w" | "h">, scale: number): BoxPlace {
  return { left: item.x * scale, top: item.y * scale, width: item.w * scale, height: item.h * scale };
}

export const translate = (left: number, top: number) => `translate(${left}px, ${top}px)`;

/** The toolbar stands 32 px above its box, or 6 px below it when the box is near the page's top. */
export function toolbarTop(place: BoxPlace): number {
  return place.top < 36 ? place.top + place.height + 6 : place.top - 32;
}

export type BoxPart = "box" | "handles" | "toolbar";

/** The elements of one shown box; the handle frame and toolbar only while they are shown. */
export interface BoxElements {
  box?: HTMLElement | null;
  handles?: HTMLElement | null;
  toolbar?: HTMLElement | null;
  /** Where the last direct write put them, while a drag shows; unknown after it. */
  written?: BoxPlace;
}

/**
 * Moves a box's elements to where `item` stands, without a render. Within one drag only what
 * changed since the last write is written (a move leaves the sizes alone); `fresh` writes all.
 * Without `withHandles` the handle frame is left where it is, to be placed by a fresh write.
 */
export function placeElements(
  elements: BoxElements,
  item: Pick<PageItem, "x" | "y" | "w" | "h">,
  scale: number,
  fresh = false,
  withHandles = true,
): void {
  const place = boxPlace(item, scale);
  const last = fresh ? undefined : elements.written;
  const moves = last === undefined || last.left !== place.left || last.top !== place.top;
  const sizes = last === undefined || last.width !== place.width || last.height !== place.height;
  const { box, handles, toolbar } = elements;
  if (box) {
    if (moves) box.style.transform = translate(place.left, place.top);
    if (sizes) {
      box.style.width = `${place.width}px`;
      box.style.height = `${place.height}px`;
    }
  }
  if (handles && withHandles) {
    if (moves) handles.style.transform = translate(place.left - HANDLE_REACH, place.top - HANDLE_REACH);
    if (sizes) {
      handles.style.width = `${place.width + 2 * HANDLE_REACH}px`;
      handles.style.height = `${place.height + 2 * HANDLE_REACH}px`;
    }
  }
  if (toolbar && (moves || sizes)) toolbar.style.transform = translate(place.left, toolbarTop(place));
  elements.written = place;
}
