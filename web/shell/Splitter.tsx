import { useEffect, useRef } from "react";
import { followPointer } from "./gesture";
import { sidebarWidthFromPointer } from "./splitter";
import { useAppStore, useAppStoreApi } from "./store";

/**
 * The handle between viewer and work panel. A press starts the width drag: pointer moves anywhere
 * in the page set the panel's width (the root reports it to the shell) until the release, a
 * cancelled pointer or the window losing focus ends it.
 */
export function Splitter() {
  const store = useAppStoreApi();
  const resizing = useAppStore((s) => s.resizing);
  const endDrag = useRef<(() => void) | null>(null);
  useEffect(() => () => endDrag.current?.(), []);
  return (
    <div
      data-testid="splitter"
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        endDrag.current?.();
        const { setResizing, setSidebarW } = store.getState();
        const end = () => {
          endDrag.current = null;
          setResizing(false);
        };
        setResizing(true);
        endDrag.current = followPointer(e.currentTarget, e.pointerId, {
          move: (move) => {
            const w = sidebarWidthFromPointer(window.innerWidth, move.clientX);
            if (w !== null) setSidebarW(w);
          },
          up: end,
          lost: end,
        });
      }}
      className={`group relative z-50 flex w-[12px] shrink-0 cursor-col-resize items-center justify-center ${
        resizing ? "bg-[#00b7d7]/15" : "bg-transparent hover:bg-[#00b7d7]/8"
      }`}
    >
      <div className="h-[40px] w-px bg-white/10 group-hover:bg-[#00b7d7]/50" />
    </div>
  );
}
