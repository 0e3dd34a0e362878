// The areas of a partial re-translation and the message of its result. Pure.
import { randomBase36 } from "./runItems";
import type { RunTexts } from "./translateTexts";
import type { Rect } from "../../document/viewer/geometry";

/** One rectangle dragged over the page for a partial re-translation, in page units. */
export interface RetranslateArea {
  id: string;
  x: number;
  y: number;
  w: number;
  h: number;
}

/** The smallest width and height an area may have. */
export const MIN_AREA_SIDE = 5;

/** The area made of a dragged rectangle, or null when it is too small to keep. */
export function newRetranslateArea(rect: Rect, epochMs: number, random: () => number = Math.random): RetranslateArea | null {
  if (!(rect.w >= MIN_AREA_SIDE && rect.h >= MIN_AREA_SIDE)) return null;
  return { id: `area-${epochMs}-${randomBase36(6, random)}`, x: rect.x, y: rect.y, w: rect.w, h: rect.h };
}

/** The regions sent for the areas, in their order, in pixels of the page image. */
export function regionsOfAreas(areas: readonly RetranslateArea[], scale: number): Rect[] {
  return areas.map((a) => ({ x: a.x * scale, y: a.y * scale, w: a.w * scale, h: a.h * scale }));
}

/** How many of the command's warnings the result message shows. */
const SHOWN_WARNINGS = 3;

/**
 * The outcome of a partial re-translation that was answered: a success only when some region was
 * re-translated; its line gives the counts, the failed tail, then the first warnings (which carry
 * the failed regions' reasons).
 */
export function partialResultMessage(
  texts: RunTexts,
  answer: { succeeded: number; failed: number; warnings: readonly string[] },
  added: number,
): { ok: boolean; message: string } {
  const ok = answer.succeeded > 0;
  let message = ok ? texts.partialResult(answer.succeeded, added) : texts.partialNoneRetranslated;
  if (answer.failed > 0) message += texts.partialFailedTail(answer.failed);
  if (answer.warnings.length > 0) message += `\n${answer.warnings.slice(0, SHOWN_WARNINGS).join("\n")}`;
  return { ok, message };
}
