// How a PDF page's own coordinate space (points, y upward, wherever its boxes lie) maps onto the
// page as the reader sees it: cropped to its view box, turned by its /Rotate, origin top-left,
// y growing downward. These are the page units of the viewer and of the items; pdf.js draws the
// page through this very map (its viewport at scale 1), and the writer maps items back through
// its inverse. Pure: no pdf.js, no DOM.

/** [a, b, c, d, e, f]: (x, y) → (a·x + c·y + e, b·x + d·y + f), the order PDF and pdf.js write them in. */
export type Affine = readonly [number, number, number, number, number, number];

export const IDENTITY: Affine = [1, 0, 0, 1, 0, 0];

/** `outer` after `inner`: first `inner`, then `outer` (pdf.js's Util.transform(outer, inner)). */
export function compose(outer: Affine, inner: Affine): Affine {
  const [a, b, c, d, e, f] = outer;
  const [p, q, r, s, t, u] = inner;
  return [a * p + c * q, b * p + d * q, a * r + c * s, b * r + d * s, a * t + c * u + e, b * t + d * u + f];
}

export function applyAffine(m: Affine, x: number, y: number): [number, number] {
  return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
}

/** The inverse map; a map that flattens the plane has none and gives the identity. */
export function invertAffine(m: Affine): Affine {
  const [a, b, c, d, e, f] = m;
  const det = a * d - b * c;
  if (det === 0 || !Number.isFinite(det)) return IDENTITY;
  return [d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det];
}

export function isIdentity(m: Affine): boolean {
  return m.every((v, i) => Math.abs(v - IDENTITY[i]!) < 1e-9);
}

export interface Bounds {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

/** The bounds of a rectangle's four corners after the map. */
export function boundsThrough(m: Affine, x1: number, y1: number, x2: number, y2: number): Bounds {
  const corners = [applyAffine(m, x1, y1), applyAffine(m, x2, y1), applyAffine(m, x1, y2), applyAffine(m, x2, y2)];
  const xs = corners.map((p) => p[0]);
  const ys = corners.map((p) => p[1]);
  return { minX: Math.min(...xs), minY: Math.min(...ys), maxX: Math.max(...xs), maxY: Math.max(...ys) };
}

/** The map of a page whose view box starts at the origin and that is not turned: y = H − v. */
export function uprightView(height: number): Affine {
  return [1, 0, 0, -1, 0, height];
}

/** A page as the reader sees it at scale 1. */
export interface PageView {
  /** Page space to page units. */
  transform: Affine;
  width: number;
  height: number;
}

/** A /Rotate value as pdf.js takes it: a multiple of 90 in 0..270, anything else 0. */
export function normalRotation(rotate: unknown): 0 | 90 | 180 | 270 {
  if (typeof rotate !== "number" || !Number.isFinite(rotate) || rotate % 90 !== 0) return 0;
  return ((((rotate % 360) + 360) % 360) as 0 | 90 | 180 | 270);
}

/**
 * The view of a page: `view` is its visible box [x1, y1, x2, y2] in page space (crop box within
 * media box, corners in order), `rotate` its /Rotate, `userUnit` its /UserUnit. The same map as
 * pdf.js's viewport at scale 1.
 */
export function pageViewOf(view: readonly number[], rotate: number, userUnit = 1): PageView {
  const [x1, y1, x2, y2] = view as [number, number, number, number];
  const unit = userUnit > 0 && Number.isFinite(userUnit) ? userUnit : 1;
  const rotation = normalRotation(rotate);
  const [ra, rb, rc, rd] = { 0: [1, 0, 0, -1], 90: [0, 1, 1, 0], 180: [-1, 0, 0, 1], 270: [0, -1, -1, 0] }[rotation];
  const cx = (x1 + x2) / 2;
  const cy = (y1 + y2) / 2;
  const turned = ra === 0;
  const offsetX = (turned ? Math.abs(cy - y1) : Math.abs(cx - x1)) * unit;
  const offsetY = (turned ? Math.abs(cx - x1) : Math.abs(cy - y1)) * unit;
  const [a, b, c, d] = [ra! * unit, rb! * unit, rc! * unit, rd! * unit];
  return {
    transform: [a, b, c, d, offsetX - a * cx - c * cy, offsetY - b * cx - d * cy],
    width: (turned ? y2 - y1 : x2 - x1) * unit,
    height: (turned ? x2 - x1 : y2 - y1) * unit,
  };
}

/** A box [x1, y1, x2, y2] with its corners in order, or null when it is not four numbers or is empty. */
export function normalBox(box: readonly unknown[] | null | undefined): [number, number, number, number] | null {
  if (!box || box.length !== 4 || !box.every((v) => typeof v === "number" && Number.isFinite(v))) return null;
  const [a, b, c, d] = box as number[];
  const out: [number, number, number, number] = [Math.min(a!, c!), Math.min(b!, d!), Math.max(a!, c!), Math.max(b!, d!)];
  return out[2] - out[0] > 0 && out[3] - out[1] > 0 ? out : null;
}

const LETTER: [number, number, number, number] = [0, 0, 612, 792];

/** The visible box the way pdf.js chooses it: the crop box within the media box, else the media box. */
export function visibleBox(mediaBox: readonly unknown[] | null | undefined, cropBox: readonly unknown[] | null | undefined): [number, number, number, number] {
  const media = normalBox(mediaBox) ?? LETTER;
  const crop = normalBox(cropBox);
  if (crop === null) return media;
  const cut: [number, number, number, number] = [
    Math.max(crop[0], media[0]),
    Math.max(crop[1], media[1]),
    Math.min(crop[2], media[2]),
    Math.min(crop[3], media[3]),
  ];
  return cut[2] - cut[0] > 0 && cut[3] - cut[1] > 0 ? cut : media;
}
