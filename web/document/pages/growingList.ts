import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from "react";

/**
 * How long a list must stop growing before its scroll bar comes back: longer than the gaps
 * between the batches of a loading group (at most 1.5 s), so that the bar does not come and go
 * all through a load.
 */
export const GROWTH_SETTLE_MS = 2000;

/** The style of a scroll container whose scroll bar is hidden; it scrolls as before. Inline, as
 * the page's own rule for every scroll bar would outweigh a class. */
export const NO_SCROLLBAR: CSSProperties = { scrollbarWidth: "none" };

/**
 * True from the moment `size` grows until it has held still for `settleMs`.
 *
 * The engine's overlay scroll bar shows itself and fades out again at every change of its
 * content's length, and each frame of that repaints the list's whole height: while the pages of a
 * long comic poured into the strip and the grid, those repaints took over a second of the page's
 * thread. A list hides its bar while it grows.
 */
export function useGrowing(size: number, settleMs = GROWTH_SETTLE_MS): boolean {
  const [growing, setGrowing] = useState(false);
  const last = useRef(size);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // Before the grown list is painted: a bar the engine has put up once goes on repainting.
  useLayoutEffect(() => {
    const grew = size > last.current;
    last.current = size;
    if (!grew) return;
    setGrowing(true);
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      timer.current = null;
      setGrowing(false);
    }, settleMs);
  }, [size, settleMs]);
  useEffect(
    () => () => {
      if (timer.current !== null) clearTimeout(timer.current);
    },
    [],
  );
  return growing;
}
