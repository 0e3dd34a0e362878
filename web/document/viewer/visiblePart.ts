// Which part of the stage the viewer's area shows, so that only that part is drawn: a zoomed page
// may be many times the area's size. Pure: no React, no DOM.

/** A box in window coordinates (CSS pixels), as the engine measures elements. */
export interface ClientBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** A part of the stage in stage pixels, from its top-left corner. */
export interface StagePart {
  x: number;
  y: number;
  w: number;
  h: number;
}

/**
 * The part of `stage` inside `view` (the scroll area's inner box), widened to whole pixels of the
 * stage so that a canvas of that size maps one to one onto the display; null when none shows.
 */
export function visiblePart(stage: ClientBox, view: ClientBox): StagePart | null {
  const x0 = Math.max(0, Math.floor(view.left - stage.left));
  const y0 = Math.max(0, Math.floor(view.top - stage.top));
  const x1 = Math.min(Math.ceil(stage.width), Math.ceil(view.left + view.width - stage.left));
  const y1 = Math.min(Math.ceil(stage.height), Math.ceil(view.top + view.height - stage.top));
  if (x1 <= x0 || y1 <= y0) return null;
  return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
}

export function samePart(a: StagePart | null, b: StagePart | null): boolean {
  if (a === null || b === null) return a === b;
  return a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h;
}

/** The rectangle of a picture of `picture` pixels, laid over a stage of `stage` pixels, under `part`. */
export function pictureRectOf(part: StagePart, stage: { w: number; h: number }, picture: { w: number; h: number }): StagePart {
  const kx = picture.w / stage.w;
  const ky = picture.h / stage.h;
  return { x: part.x * kx, y: part.y * ky, w: part.w * kx, h: part.h * ky };
}
