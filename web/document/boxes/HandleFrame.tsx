// The eight resize handles of a selected box. Their look is one element carrying the shared
// bitmaps; over it lie eight transparent places with the handles' sizes, pointer shapes and presses.
import type { CSSProperties, PointerEvent as ReactPointerEvent } from "react";
import { useTx } from "../../shell/I18nContext";
import {
  CORNER_COLOR,
  CORNER_HANDLE,
  EDGE_COLOR,
  SIDE_HANDLE,
  TOP_BOTTOM_HANDLE,
  type BoxBitmaps,
} from "./boxPaint";
import type { HandleKind } from "./patchRules";
import { boxTexts } from "./texts";

interface Place {
  kind: HandleKind;
  size: { w: number; h: number };
  /** Where the handle sits in the frame, as CSS background positions. */
  at: string;
  cursor: string;
  bitmap: keyof Omit<BoxBitmaps, "glow">;
}

const PLACES: readonly Place[] = [
  { kind: "nw", size: CORNER_HANDLE, at: "0% 0%", cursor: "nwse-resize", bitmap: "corner" },
  { kind: "ne", size: CORNER_HANDLE, at: "100% 0%", cursor: "nesw-resize", bitmap: "corner" },
  { kind: "sw", size: CORNER_HANDLE, at: "0% 100%", cursor: "nesw-resize", bitmap: "corner" },
  { kind: "se", size: CORNER_HANDLE, at: "100% 100%", cursor: "nwse-resize", bitmap: "corner" },
  { kind: "n", size: TOP_BOTTOM_HANDLE, at: "50% 0%", cursor: "ns-resize", bitmap: "topBottom" },
  { kind: "s", size: TOP_BOTTOM_HANDLE, at: "50% 100%", cursor: "ns-resize", bitmap: "topBottom" },
  { kind: "w", size: SIDE_HANDLE, at: "0% 50%", cursor: "ew-resize", bitmap: "side" },
  { kind: "e", size: SIDE_HANDLE, at: "100% 50%", cursor: "ew-resize", bitmap: "side" },
];

/** A place's position inside the frame: the same spot its background image takes. */
function placeStyle(place: Place): CSSProperties {
  const [hx, vy] = place.at.split(" ");
  const along = (edge: string | undefined, size: number): { start: string; shift: string } =>
    edge === "0%" ? { start: "0px", shift: "0px" } : edge === "100%" ? { start: "100%", shift: `-${size}px` } : { start: "50%", shift: `-${size / 2}px` };
  const h = along(hx, place.size.w);
  const v = along(vy, place.size.h);
  return {
    position: "absolute",
    left: `calc(${h.start} + ${h.shift})`,
    top: `calc(${v.start} + ${v.shift})`,
    width: place.size.w,
    height: place.size.h,
    cursor: place.cursor,
    pointerEvents: "auto",
    touchAction: "none",
  };
}

export function HandleFrame(props: {
  left: number;
  top: number;
  width: number;
  height: number;
  bitmaps: BoxBitmaps | null;
  onPress(e: ReactPointerEvent<Element>, kind: HandleKind): void;
}) {
  const tx = useTx();
  const { bitmaps } = props;
  const painted: CSSProperties = bitmaps
    ? {
        backgroundImage: PLACES.map((place) => `url(${bitmaps[place.bitmap]})`).join(","),
        backgroundPosition: PLACES.map((place) => place.at).join(","),
        backgroundSize: PLACES.map((place) => `${place.size.w}px ${place.size.h}px`).join(","),
        backgroundRepeat: "no-repeat",
      }
    : {};
  const title = (kind: HandleKind) =>
    kind.length === 2 ? boxTexts.cornerHandle(tx) : kind === "n" || kind === "s" ? boxTexts.topBottomHandle(tx) : boxTexts.sideHandle(tx);
  return (
    <div
      data-handles=""
      style={{
        position: "absolute",
        left: 0,
        top: 0,
        transform: `translate(${props.left}px, ${props.top}px)`,
        width: props.width,
        height: props.height,
        zIndex: 1001,
        pointerEvents: "none",
        ...painted,
      }}
    >
      {PLACES.map((place) => (
        <div
          key={place.kind}
          data-handle={place.kind}
          title={title(place.kind)}
          style={{
            ...placeStyle(place),
            // without bitmaps each place draws its own handle
            ...(bitmaps
              ? {}
              : {
                  boxSizing: "border-box",
                  background: place.bitmap === "corner" ? CORNER_COLOR : EDGE_COLOR,
                  border: "1.5px solid #fff",
                  borderRadius: 2,
                }),
          }}
          onPointerDown={(e) => props.onPress(e, place.kind)}
          onClick={(e) => e.stopPropagation()}
          onDoubleClick={(e) => e.stopPropagation()}
        />
      ))}
    </div>
  );
}
