// Following one pointer from its press to its end, for every drag of the front end (boxes, bands,
// shapes, panning). A press can end in four ways and each caller says what each means: the
// release (`up`), Escape (`escape`, when given), and a loss (`lost`): the pointer cancelled by the
// engine, the window losing focus mid-drag, or the caller ending it (a component leaving).
// Without the loss a drag whose release happens outside the window would stay open for ever.

export interface PointerGesture {
  move(e: PointerEvent): void;
  up(e: PointerEvent): void;
  /** Escape while the press is followed; without it the key is left to others. */
  escape?: () => void;
  /** The press ended otherwise than by its release or Escape. */
  lost?: () => void;
  /** Refuses text selection while the press is followed (a drag across text selects none of it). */
  noSelection?: boolean;
}

const refuse = (e: Event) => e.preventDefault();

/**
 * Follows pointer `pointerId` on the whole window, captured by `element` where the engine still
 * knows the pointer. Gives the function that ends the following as a loss (calls `lost`); it does
 * nothing once the press has ended.
 */
export function followPointer(element: Element | null, pointerId: number, gesture: PointerGesture): () => void {
  let running = true;
  try {
    element?.setPointerCapture(pointerId);
  } catch {
    // a pointer that is already gone is followed through the window alone
  }
  const move = (e: PointerEvent) => {
    if (e.pointerId === pointerId) gesture.move(e);
  };
  const up = (e: PointerEvent) => {
    if (e.pointerId !== pointerId) return;
    stop();
    gesture.up(e);
  };
  const cancel = (e: PointerEvent) => {
    if (e.pointerId === pointerId) lose();
  };
  const key = (e: KeyboardEvent) => {
    if (e.key !== "Escape" || gesture.escape === undefined) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    stop();
    gesture.escape();
  };
  const lose = () => {
    if (!running) return;
    stop();
    gesture.lost?.();
  };
  const stop = () => {
    running = false;
    window.removeEventListener("pointermove", move);
    window.removeEventListener("pointerup", up);
    window.removeEventListener("pointercancel", cancel);
    window.removeEventListener("keydown", key, true);
    window.removeEventListener("blur", lose);
    if (gesture.noSelection) window.removeEventListener("selectstart", refuse, true);
    try {
      if (element?.hasPointerCapture(pointerId)) element.releasePointerCapture(pointerId);
    } catch {
      // nothing to release
    }
  };
  window.addEventListener("pointermove", move);
  window.addEventListener("pointerup", up);
  window.addEventListener("pointercancel", cancel);
  window.addEventListener("keydown", key, true);
  window.addEventListener("blur", lose);
  if (gesture.noSelection) window.addEventListener("selectstart", refuse, true);
  return lose;
}
