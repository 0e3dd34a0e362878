import { act } from "react";

export interface Point {
  x: number;
  y: number;
}

function init(at: Point, buttons: number, shiftKey: boolean): PointerEventInit {
  return {
    bubbles: true,
    cancelable: true,
    composed: true,
    clientX: at.x,
    clientY: at.y,
    pointerId: 1,
    pointerType: "mouse",
    isPrimary: true,
    button: 0,
    buttons,
    shiftKey,
  };
}

/** The middle of an element, or a point `dx`, `dy` from its top-left corner, in window coordinates. */
export function pointOf(element: Element, dx?: number, dy?: number): Point {
  const r = element.getBoundingClientRect();
  return dx === undefined || dy === undefined ? { x: r.left + r.width / 2, y: r.top + r.height / 2 } : { x: r.left + dx, y: r.top + dy };
}

/** A press on `element` followed by moves through the window, the way the boxes see a hand's drag. */
export async function drag(element: Element, from: Point, path: Point[], options: { shift?: boolean; release?: boolean } = {}) {
  const shift = options.shift ?? false;
  await act(async () => {
    element.dispatchEvent(new PointerEvent("pointerdown", init(from, 1, shift)));
  });
  for (const at of path) {
    await act(async () => {
      document.dispatchEvent(new PointerEvent("pointermove", init(at, 1, shift)));
    });
  }
  if (options.release ?? true) await release(path.at(-1) ?? from, shift);
}

export async function release(at: Point, shift = false) {
  await act(async () => {
    document.dispatchEvent(new PointerEvent("pointerup", init(at, 0, shift)));
  });
}

export function offset(from: Point, dx: number, dy: number): Point {
  return { x: from.x + dx, y: from.y + dy };
}

/** Moves in `steps` equal steps from `from` by (dx, dy). */
export function path(from: Point, dx: number, dy: number, steps = 5): Point[] {
  return Array.from({ length: steps }, (_, i) => offset(from, (dx * (i + 1)) / steps, (dy * (i + 1)) / steps));
}
