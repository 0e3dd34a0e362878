// The viewer's arithmetic: fit and zoom, shapes, rubber bands, new boxes and page turning.
// Pure: no React, no DOM. Positions are page units unless named otherwise.
import type { PageItem } from "../model/records";
import type { DrawTool, MarkedRegion } from "./regionsSlice";

export type { DrawTool, MarkedRegion };

export interface Size {
  w: number;
  h: number;
}

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export const ZOOM_MIN = 0.25;
export const ZOOM_MAX = 4;
export const ZOOM_STEP = 0.1;

export function clampZoom(zoom: number): number {
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, zoom));
}

function round2(value: number): number {
  return Math.round(value * 100) / 100;
}

export function zoomOut(zoom: number): number {
  return Math.max(ZOOM_MIN, round2(zoom - ZOOM_STEP));
}

export function zoomIn(zoom: number): number {
  return Math.min(ZOOM_MAX, round2(zoom + ZOOM_STEP));
}

/**
 * A wheel turn with Ctrl or Cmd: up zooms in by a step, down out. Rounded to hundredths like the
 * buttons, so that a turn up and a turn down come back to exactly 1.
 */
export function wheelZoom(zoom: number, deltaY: number): number {
  if (deltaY === 0) return zoom;
  return clampZoom(round2(zoom + (deltaY < 0 ? ZOOM_STEP : -ZOOM_STEP)));
}

/** The percentage field shows zoom × 100 rounded. */
export function zoomPercent(zoom: number): number {
  return Math.round(zoom * 100);
}

/** A committed percentage: the zoom it stands for, within the bounds. */
export function zoomFromPercent(percent: number): number {
  return clampZoom(percent / 100);
}

export interface StageLayout {
  /** Display pixels per page unit. */
  scale: number;
  width: number;
  height: number;
}

/**
 * The stage's scale and display size: the page fitted into the area, times the zoom. In live mode
 * without a page the stage covers the area at scale 1. Null when nothing is drawn.
 */
export function stageLayout(area: Size, page: Size | null, zoom: number, live: boolean): StageLayout | null {
  const areaEmpty = !(area.w > 0 && area.h > 0);
  if (page !== null && page.w > 0 && page.h > 0 && !areaEmpty) {
    const fit = Math.min(area.w / page.w, area.h / page.h);
    const scale = fit * zoom;
    return { scale, width: page.w * scale, height: page.h * scale };
  }
  if (live && page === null && !areaEmpty) return { scale: 1, width: area.w, height: area.h };
  return null;
}

/** Top-left corner and positive size. */
export function normalizeRect(r: Rect): Rect {
  return { x: Math.min(r.x, r.x + r.w), y: Math.min(r.y, r.y + r.h), w: Math.abs(r.w), h: Math.abs(r.h) };
}

export type ShapeKind = MarkedRegion["kind"];

/** The shape being drawn: w and h may be negative until it is stored. */
export interface DraftShape extends Rect {
  kind: ShapeKind;
  points?: number[];
}

export const MIN_SHAPE = 5;

function base36(random: () => number, n: number): string {
  let out = "";
  for (let i = 0; i < n; i++) out += Math.floor(random() * 36).toString(36);
  return out;
}

/** "{epoch ms}-{six base-36 characters}". */
export function regionId(now: number, random: () => number = Math.random): string {
  return `${now}-${base36(random, 6)}`;
}

export function startShape(kind: ShapeKind, x: number, y: number): DraftShape {
  return kind === "pen" ? { kind, x, y, w: 0, h: 0, points: [x, y] } : { kind, x, y, w: 0, h: 0 };
}

export function moveShape(shape: DraftShape, x: number, y: number): DraftShape {
  if (shape.kind === "pen") return { ...shape, points: [...(shape.points ?? []), x, y] };
  return { ...shape, w: x - shape.x, h: y - shape.y };
}

/** The stored form of a finished shape, or null when it is too small to keep. */
export function finishShape(shape: DraftShape, id: string): MarkedRegion | null {
  if (shape.kind === "pen") {
    const points = shape.points ?? [];
    if (points.length < 4) return null;
    const xs = points.filter((_, i) => i % 2 === 0);
    const ys = points.filter((_, i) => i % 2 === 1);
    const x = Math.min(...xs);
    const y = Math.min(...ys);
    return { id, kind: "pen", x, y, w: Math.max(...xs) - x, h: Math.max(...ys) - y, points: [...points] };
  }
  if (Math.abs(shape.w) < MIN_SHAPE || Math.abs(shape.h) < MIN_SHAPE) return null;
  return { id, kind: shape.kind, ...normalizeRect(shape) };
}

export type BandMode = "select" | "area" | "rect";

export interface RubberBand extends Rect {
  mode: BandMode;
  additive: boolean;
}

export const MIN_AREA = 5;
export const MIN_TOOL_BOX = 8;
export const CLICK_BAND = 3;

/** A box touched by the band: not wholly left, right, above or below it. Touching edges count. */
export function touches(band: Rect, box: Rect): boolean {
  return !(box.x + box.w < band.x || box.x > band.x + band.w || box.y + box.h < band.y || box.y > band.y + band.h);
}

/** A select band this small counts as a click. */
export function isClickBand(band: Rect): boolean {
  return band.w < CLICK_BAND && band.h < CLICK_BAND;
}

/**
 * Selection after a select band (normalised): every box it touches, hidden ones too, added to the
 * selection or replacing it.
 */
export function selectByBand(items: readonly PageItem[], band: Rect, additive: boolean): PageItem[] {
  return items.map((item) => {
    const hit = touches(band, item);
    const selected = additive ? item.selected || hit : hit;
    return selected === item.selected ? item : { ...item, selected };
  });
}

/** The empty box that a box-tool band of at least 8 × 8 makes, or null. */
export function toolBoxFromBand(band: Rect, now: number, random: () => number = Math.random): PageItem | null {
  if (band.w < MIN_TOOL_BOX || band.h < MIN_TOOL_BOX) return null;
  return {
    id: `${now}-tool-${base36(random, 4)}`,
    x: band.x,
    y: band.y,
    w: band.w,
    h: band.h,
    original: "",
    translated: "",
    text: "",
    visible: true,
    fontSize: Math.max(12, Math.round(band.h * 0.6)),
    selected: true,
  };
}

/** The items with the new box appended, selected, and every other box deselected. */
export function withNewToolBox(items: readonly PageItem[], box: PageItem): PageItem[] {
  return [...items.map((item) => (item.selected ? { ...item, selected: false } : item)), box];
}

/** A release or a move farther than this from its press (CSS pixels, on either axis) makes a drag. */
export const CLICK_TRAVEL_PX = 3;

export function travelledFrom(press: { x: number; y: number }, now: { x: number; y: number }): boolean {
  return Math.max(Math.abs(now.x - press.x), Math.abs(now.y - press.y)) > CLICK_TRAVEL_PX;
}

export type TurnResult = { kind: "none" } | { kind: "toast"; which: "first" | "last" } | { kind: "go"; to: number };

/** Previous (−1) or next (+1) page from `position` of `total`. */
export function turnPage(position: number, total: number, direction: -1 | 1, translating: boolean): TurnResult {
  if (translating || total <= 0) return { kind: "none" };
  if (direction < 0 && position <= 1) return { kind: "toast", which: "first" };
  if (direction > 0 && position >= total) return { kind: "toast", which: "last" };
  return { kind: "go", to: position + direction };
}

/**
 * The page a page field's number stands for: the closest whole page, halves upwards, whether it
 * goes to the document's pages or inside a translated PDF.
 */
export function pageOfField(n: number): number {
  return Math.round(n);
}

export function clampPage(n: number, count: number): number {
  return Math.min(Math.max(1, Math.round(n)), Math.max(1, count));
}

/**
 * The page shown inside a translated PDF: clamped to its page count when it first shows or is
 * replaced by another; null when there is none.
 */
export function translatedPageNumber(previous: number | null, pageIndex: number, pageCount: number | null): number | null {
  if (pageCount === null) return null;
  return clampPage(previous ?? pageIndex, pageCount);
}
