import { useAppStore } from "./store";

/** The handle between viewer and work panel; a press starts the width drag. */
export function Splitter() {
  const resizing = useAppStore((s) => s.resizing);
  const setResizing = useAppStore((s) => s.setResizing);
  return (
    <div
      data-testid="splitter"
      onMouseDown={(e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        setResizing(true);
      }}
      className={`group relative z-50 flex w-[12px] shrink-0 cursor-col-resize items-center justify-center ${
        resizing ? "bg-[#00b7d7]/15" : "bg-transparent hover:bg-[#00b7d7]/8"
      }`}
    >
      <div className="h-[40px] w-px bg-white/10 group-hover:bg-[#00b7d7]/50" />
    </div>
  );
}
