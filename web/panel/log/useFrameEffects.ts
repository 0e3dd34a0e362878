// Small effects of the log views: a scroll to the end at most once per frame, and the fade-in of an
// entry that arrives after its list was first drawn.
import { useEffect, useLayoutEffect, useRef, type RefObject } from "react";

/** Scrolls the element to its end at the next frame whenever `trigger` changes (several changes in one frame scroll once). */
export function useScrollToEndOnChange(ref: RefObject<HTMLElement | null>, trigger: unknown, behavior: ScrollBehavior): void {
  const frame = useRef<number | null>(null);
  useEffect(() => {
    if (frame.current !== null) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      const el = ref.current;
      if (el) el.scrollTo({ top: el.scrollHeight, behavior });
    });
  }, [ref, trigger, behavior]);
  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [],
  );
}

/** Fades the element in from 4 px below over 0.15 s when it mounts, if `enabled`. */
export function useFadeIn(ref: RefObject<HTMLElement | null>, enabled: boolean): void {
  useLayoutEffect(() => {
    const el = ref.current;
    if (!enabled || !el || typeof el.animate !== "function") return;
    el.animate(
      [
        { opacity: 0, transform: "translateY(4px)" },
        { opacity: 1, transform: "translateY(0)" },
      ],
      { duration: 150, easing: "ease-out" },
    );
    // Mount only: a later change of `enabled` does not replay the fade.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}
