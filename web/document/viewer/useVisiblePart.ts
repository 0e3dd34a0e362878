// The part of the stage that the viewer's scroll area shows, measured from the elements and followed
// as the area scrolls and changes size.
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import { flushSync } from "react-dom";
import { samePart, visiblePart, type StagePart } from "./visiblePart";

/** The part of `stage` inside the inner box of the scroll area `area`, in stage pixels. */
export function measureVisiblePart(stage: HTMLElement, area: HTMLElement): StagePart | null {
  const s = stage.getBoundingClientRect();
  const a = area.getBoundingClientRect();
  return visiblePart(
    { left: s.left, top: s.top, width: s.width, height: s.height },
    { left: a.left + area.clientLeft, top: a.top + area.clientTop, width: area.clientWidth, height: area.clientHeight },
  );
}

/**
 * Calls `onChange` whenever the area scrolls or changes size, at once, so that what it draws lands
 * in the frame that shows the scroll. Answers the unsubscribe.
 */
export function followArea(area: HTMLElement, onChange: () => void): () => void {
  area.addEventListener("scroll", onChange, { passive: true });
  const observer = new ResizeObserver(onChange);
  observer.observe(area);
  return () => {
    area.removeEventListener("scroll", onChange);
    observer.disconnect();
  };
}

/**
 * The part of the stage in view, as state: measured again when the stage's size changes, and as
 * the area scrolls or changes size, rendered within the same frame.
 */
export function useVisiblePart(
  scroller: RefObject<HTMLElement | null>,
  stageBox: RefObject<HTMLElement | null>,
  width: number,
  height: number,
): StagePart | null {
  const [part, setPart] = useState<StagePart | null>(null);
  const measure = useRef(() => {});
  measure.current = () => {
    const stage = stageBox.current;
    const view = scroller.current;
    const next = stage !== null && view !== null ? measureVisiblePart(stage, view) : null;
    setPart((old) => (samePart(old, next) ? old : next));
  };
  useLayoutEffect(() => measure.current(), [width, height]);
  useEffect(() => {
    const view = scroller.current;
    if (view === null) return;
    return followArea(view, () => flushSync(() => measure.current()));
  }, [scroller]);
  return part;
}
