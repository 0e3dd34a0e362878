// Bitmaps shared by every selected box: the three handle shapes and the glow around the box. They
// are painted once per pixel ratio on a canvas, so a selection of hundreds of boxes costs a few
// background images per box instead of hundreds of bordered, rounded and blurred elements.

/** Handle sizes in display pixels; every handle reaches this far outside its box. */
export const HANDLE_REACH = 5;
export const CORNER_HANDLE = { w: 10, h: 10 } as const;
export const TOP_BOTTOM_HANDLE = { w: 10, h: 8 } as const;
export const SIDE_HANDLE = { w: 8, h: 10 } as const;

export const CORNER_COLOR = "rgba(0,212,255,0.95)";
export const EDGE_COLOR = "rgba(0,212,255,0.8)";
export const GLOW_COLOR = "rgba(0,212,255,0.3)";
/** The glow's blur radius, in display pixels. */
export const GLOW_BLUR = 12;
/** The glow's nine-part bitmap keeps this much of every side whole: its blur plus as much inside. */
export const GLOW_SLICE = 2 * GLOW_BLUR;

export interface BoxBitmaps {
  corner: string;
  topBottom: string;
  side: string;
  glow: string;
}

const cache = new Map<number, BoxBitmaps | null>();

/** The drawing ratio: the screen's, raised to a whole number (bitmaps are scaled down, never up). */
export function paintRatio(devicePixelRatio: number): number {
  return Math.max(1, Math.ceil(devicePixelRatio - 1e-6));
}

function canvas(w: number, h: number): [HTMLCanvasElement, CanvasRenderingContext2D] | null {
  const element = document.createElement("canvas");
  element.width = w;
  element.height = h;
  const context = element.getContext("2d");
  return context ? [element, context] : null;
}

function roundedRect(context: CanvasRenderingContext2D, x: number, y: number, w: number, h: number, r: number) {
  context.beginPath();
  context.roundRect(x, y, w, h, r);
}

function handle(size: { w: number; h: number }, color: string, ratio: number): string | null {
  const made = canvas(size.w * ratio, size.h * ratio);
  if (!made) return null;
  const [element, context] = made;
  context.scale(ratio, ratio);
  const border = 1.5;
  roundedRect(context, 0, 0, size.w, size.h, 2);
  context.fillStyle = "#fff";
  context.fill();
  // the coloured inside, within the white border, shows what lies beneath like a CSS background
  roundedRect(context, border, border, size.w - 2 * border, size.h - 2 * border, 0.5);
  context.globalCompositeOperation = "destination-out";
  context.fill();
  context.globalCompositeOperation = "source-over";
  context.fillStyle = color;
  context.fill();
  return element.toDataURL("image/png");
}

/**
 * The glow as a nine-part bitmap: a square box of 2 px corners, its blurred shadow around it and
 * nothing inside, GLOW_SLICE wide on every side so that corners stay whole and the sides stretch.
 */
function glow(ratio: number): string | null {
  const inner = 2 * GLOW_BLUR + 2;
  const side = 2 * GLOW_BLUR + inner;
  const made = canvas(side * ratio, side * ratio);
  if (!made) return null;
  const [element, context] = made;
  context.scale(ratio, ratio);
  // the box is drawn far off the bitmap; only its shadow, shifted back, lands on it
  const away = 10_000;
  context.shadowColor = GLOW_COLOR;
  context.shadowBlur = GLOW_BLUR * ratio; // shadows ignore the transform
  context.shadowOffsetX = away * ratio;
  context.shadowOffsetY = 0;
  roundedRect(context, GLOW_BLUR - away, GLOW_BLUR, inner, inner, 2);
  context.fillStyle = "#000";
  context.fill();
  // an outer shadow is not drawn under its box
  context.shadowColor = "transparent";
  context.globalCompositeOperation = "destination-out";
  roundedRect(context, GLOW_BLUR, GLOW_BLUR, inner, inner, 2);
  context.fill();
  return element.toDataURL("image/png");
}

/** Where each handle's bitmap sits in the frame around the box (CSS background positions). */
export const HANDLE_PLACES = [
  { kind: "nw", at: "0% 0%", size: CORNER_HANDLE, bitmap: "corner" },
  { kind: "ne", at: "100% 0%", size: CORNER_HANDLE, bitmap: "corner" },
  { kind: "sw", at: "0% 100%", size: CORNER_HANDLE, bitmap: "corner" },
  { kind: "se", at: "100% 100%", size: CORNER_HANDLE, bitmap: "corner" },
  { kind: "n", at: "50% 0%", size: TOP_BOTTOM_HANDLE, bitmap: "topBottom" },
  { kind: "s", at: "50% 100%", size: TOP_BOTTOM_HANDLE, bitmap: "topBottom" },
  { kind: "w", at: "0% 50%", size: SIDE_HANDLE, bitmap: "side" },
  { kind: "e", at: "100% 50%", size: SIDE_HANDLE, bitmap: "side" },
] as const;

/** Class names of the painted handle frame and of the glow, ruled by the sheet below. */
export const HANDLES_CLASS = "qorvel-handles-painted";
export const GLOW_CLASS = "qorvel-glow";

let sheetRatio: number | null = null;

/**
 * Puts the bitmaps for this screen into one style sheet of the page, so that the elements carry
 * only class names: an inline style holding data URLs would be written out again at every move.
 * False when the page cannot paint them (each handle then draws itself).
 */
export function ensureBoxSheet(devicePixelRatio = globalThis.devicePixelRatio || 1): boolean {
  const ratio = paintRatio(devicePixelRatio);
  const bitmaps = boxBitmaps(devicePixelRatio);
  if (!bitmaps) return false;
  if (sheetRatio === ratio && document.getElementById("qorvel-box-sheet")) return true;
  let sheet = document.getElementById("qorvel-box-sheet");
  if (!sheet) {
    sheet = document.createElement("style");
    sheet.id = "qorvel-box-sheet";
    document.head.appendChild(sheet);
  }
  const url = (key: keyof BoxBitmaps) => `url(${bitmaps[key]})`;
  sheet.textContent = [
    `.${HANDLES_CLASS} {`,
    `  background-image: ${HANDLE_PLACES.map((place) => url(place.bitmap)).join(", ")};`,
    `  background-position: ${HANDLE_PLACES.map((place) => place.at).join(", ")};`,
    `  background-size: ${HANDLE_PLACES.map((place) => `${place.size.w}px ${place.size.h}px`).join(", ")};`,
    "  background-repeat: no-repeat;",
    "}",
    `.${GLOW_CLASS} {`,
    "  border-style: solid;",
    `  border-width: ${GLOW_SLICE}px;`,
    `  border-image: ${url("glow")} ${GLOW_SLICE * ratio} / ${GLOW_SLICE}px stretch;`,
    "}",
  ].join("\n");
  sheetRatio = ratio;
  return true;
}

/** The bitmaps for this screen, painted on first use; null where the page cannot paint them. */
export function boxBitmaps(devicePixelRatio = globalThis.devicePixelRatio || 1): BoxBitmaps | null {
  const ratio = paintRatio(devicePixelRatio);
  if (!cache.has(ratio)) {
    const corner = handle(CORNER_HANDLE, CORNER_COLOR, ratio);
    const topBottom = handle(TOP_BOTTOM_HANDLE, EDGE_COLOR, ratio);
    const sideHandle = handle(SIDE_HANDLE, EDGE_COLOR, ratio);
    const glowBitmap = glow(ratio);
    cache.set(
      ratio,
      corner && topBottom && sideHandle && glowBitmap ? { corner, topBottom, side: sideHandle, glow: glowBitmap } : null,
    );
  }
  return cache.get(ratio) ?? null;
}
