// Width rules of the work panel. No React, no DOM.

export const SIDEBAR_START_WIDTH = 400;
export const SIDEBAR_MIN_EXCLUSIVE = 300;
export const SIDEBAR_MAX_EXCLUSIVE = 700;

/**
 * The panel width asked for by a pointer at `pointerX` in a page `innerWidth` wide, or null when
 * that width lies outside the open range (300, 700) and the move is to be ignored.
 */
export function sidebarWidthFromPointer(innerWidth: number, pointerX: number): number | null {
  const w = innerWidth - pointerX;
  return w > SIDEBAR_MIN_EXCLUSIVE && w < SIDEBAR_MAX_EXCLUSIVE ? w : null;
}
