// What the strip's thumbnails and the grid's tiles show of a page: its picture cropped to fill, or
// a placeholder until the picture exists, and the page's number in a badge at the bottom right.
import type { CSSProperties, ReactNode } from "react";

/** The frame around a face: a 2 px border, cyan with a glow for the current page. */
export function thumbnailFrameStyle(current: boolean, glowPx: number): CSSProperties {
  return {
    // Its size never depends on its content: a picture that arrives is laid out inside it
    // alone, not with the whole view and the page around it; and one out of sight is not laid
    // out or drawn at all.
    contain: "size layout",
    contentVisibility: "auto",
    // The face fills the frame as its one grid cell: see ThumbnailFace.
    display: "grid",
    border: current ? "2px solid rgba(0,212,255,0.95)" : "2px solid rgba(255,255,255,0.08)",
    boxShadow: current ? `0 0 ${glowPx}px rgba(0,212,255,0.45)` : undefined,
  };
}

const LOOKS = {
  strip: {
    placeholder: "text-[11px] text-white/40",
    badge: "bottom-0.5 right-0.5 text-[9px]",
  },
  grid: {
    placeholder: "font-mono text-[11px] text-white/40",
    badge: "bottom-1 right-1 text-[10px]",
  },
} as const;

export function ThumbnailFace(props: {
  /** The page's picture, once there is one. */
  picture: string | undefined;
  pictureTestId: string;
  placeholder: ReactNode;
  pageNum: number;
  look: keyof typeof LOOKS;
}) {
  const look = LOOKS[props.look];
  return (
    <>
      {props.picture !== undefined ? (
        <img
          data-testid={props.pictureTestId}
          // Loaded only near the visible part: WebKitGTK spends some 5 ms on every JPEG it takes in,
          // even one nobody sees yet, and a long comic's small copies are JPEGs.
          loading="lazy"
          src={props.picture}
          alt=""
          draggable={false}
          // Stretched over the frame's grid cell, not sized in percentages of the frame: the engine
          // draws such an image again whenever anything else in the window is laid out (the page
          // number changing in the panel, say), into fresh memory each time, which on every page
          // turn cost some 3 MB of page faults for the thumbnails in sight.
          className="min-h-0 min-w-0 self-stretch justify-self-stretch object-cover"
        />
      ) : (
        <div className={`flex items-center justify-center ${look.placeholder}`}>{props.placeholder}</div>
      )}
      <span className={`absolute rounded bg-black/70 px-1 font-mono text-white/80 ${look.badge}`}>{props.pageNum}</span>
    </>
  );
}
