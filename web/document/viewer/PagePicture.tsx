// The page picture under the stage's shapes and boxes. A zoomed page can be many times the size of
// the viewer's area, so only the part in view is drawn: a canvas of that part's size, placed over it
// and drawn again, within the same frame, whenever the zoom, the scroll or the area changes. The
// picture itself is never rendered again for that; its pixels are only scaled into the canvas.
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import type { PictureSource } from "./usePagePicture";
import { followArea, measureVisiblePart } from "./useVisiblePart";
import { pictureRectOf, samePart, type StagePart } from "./visiblePart";
import { pictureSerial } from "../pdf/pictureSerial";

type Drawable = HTMLCanvasElement | HTMLImageElement;

/**
 * Lets an image go of its picture at once. An image that is merely dropped keeps its loaded bytes,
 * the copies of its address and its decoded pixels (megabytes for a page) until the engine collects
 * it, which it may not do for minutes: a long comic turned through would pile up hundreds of them.
 */
function releaseImage(image: HTMLImageElement) {
  image.removeAttribute("src");
}

/** The picture ready to draw: a canvas as it is, an image once decoded (null when it does not). */
function useDrawable(picture: PictureSource | null): Drawable | null {
  const [decoded, setDecoded] = useState<HTMLImageElement | null>(null);
  useEffect(() => {
    if (typeof picture !== "string") {
      setDecoded(null);
      return;
    }
    let live = true;
    const image = new window.Image();
    image.src = picture;
    image.decode().then(
      () => (live ? setDecoded(image) : releaseImage(image)),
      () => {
        releaseImage(image);
        if (live) setDecoded(null);
      },
    );
    return () => {
      live = false;
    };
  }, [picture]);
  // The image shown before goes once the next one (or nothing) has taken its place. Not on unmount:
  // a remount (as the development build does at once) would find its image gone.
  const inUse = useRef<HTMLImageElement | null>(null);
  useLayoutEffect(() => {
    const before = inUse.current;
    inUse.current = decoded;
    if (before !== null && before !== decoded) releaseImage(before);
  }, [decoded]);
  if (picture === null) return null;
  if (typeof picture !== "string") return picture;
  // The picture before stays while the next one decodes.
  return decoded;
}

function sizeOf(picture: Drawable) {
  return picture instanceof HTMLImageElement ? { w: picture.naturalWidth, h: picture.naturalHeight } : { w: picture.width, h: picture.height };
}

interface Drawn {
  picture: Drawable | null;
  width: number;
  height: number;
  ratio: number;
  part: StagePart | null;
}

export interface PagePictureProps {
  picture: PictureSource | null;
  /** The stage's display size, CSS pixels. */
  width: number;
  height: number;
  /** The viewer's scroll area. */
  scroller: RefObject<HTMLElement | null>;
}

export function PagePicture({ picture, width, height, scroller }: PagePictureProps) {
  const drawable = useDrawable(picture);
  const frame = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const wanted = useRef({ drawable, width, height });
  wanted.current = { drawable, width, height };
  const drawn = useRef<Drawn | null>(null);

  const draw = useRef(() => {
    const el = canvas.current;
    const box = frame.current;
    const view = scroller.current;
    if (el === null || box === null || view === null) return;
    const { drawable: source, width: w, height: h } = wanted.current;
    const ratio = window.devicePixelRatio || 1;
    const size = source === null ? null : sizeOf(source);
    const part = size === null || size.w === 0 || size.h === 0 ? null : measureVisiblePart(box, view);
    const last = drawn.current;
    if (last !== null && last.picture === source && last.width === w && last.height === h && last.ratio === ratio && samePart(last.part, part)) return;
    drawn.current = { picture: source, width: w, height: h, ratio, part };
    if (source === null || size === null || part === null) {
      el.style.display = "none";
      delete el.dataset.picture;
      return;
    }
    el.style.display = "";
    el.style.left = `${part.x}px`;
    el.style.top = `${part.y}px`;
    el.style.width = `${part.w}px`;
    el.style.height = `${part.h}px`;
    const bw = Math.round(part.w * ratio);
    const bh = Math.round(part.h * ratio);
    if (el.width !== bw || el.height !== bh) {
      el.width = bw;
      el.height = bh;
    }
    const context = el.getContext("2d");
    if (context === null) return;
    // Cleared first, as the picture may be transparent. (Drawing in copy mode instead would spare the
    // pass, but scaling in that mode takes the engine twice as long.)
    context.clearRect(0, 0, bw, bh);
    const from = pictureRectOf(part, { w, h }, size);
    context.drawImage(source, from.x, from.y, from.w, from.h, 0, 0, bw, bh);
    el.dataset.picture = String(pictureSerial(source));
  });

  useLayoutEffect(() => draw.current(), [drawable, width, height]);
  // The canvas's pixels go with the viewer, not whenever the engine collects the element; a remount
  // draws afresh.
  useEffect(() => {
    const el = canvas.current;
    return () => {
      drawn.current = null;
      if (el === null) return;
      el.width = 0;
      el.height = 0;
    };
  }, []);
  useEffect(() => {
    const view = scroller.current;
    if (view === null) return;
    return followArea(view, () => draw.current());
  }, [scroller]);

  return (
    <div ref={frame} className="pointer-events-none absolute inset-0 overflow-hidden">
      <canvas ref={canvas} data-testid="page-picture" className="absolute" />
    </div>
  );
}
