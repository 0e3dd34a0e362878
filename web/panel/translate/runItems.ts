// What the cloud's answers become: the page's items, in page units. Pure.
import type { PageItem } from "../../document/model/records";
import type { CloudPatch, DetectBox } from "../../shell/commands";

export type { CloudPatch, DetectBox };

/** A number of the cloud's answer: the native side writes a non-finite number as null. */
function num(value: number | null | undefined): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

/** A PDF page is pictured at 2 pixels per point; an image page is its own pixels. */
export const PDF_PAGE_SCALE = 2;

export function pageScale(isPdfPage: boolean): number {
  return isPdfPage ? PDF_PAGE_SCALE : 1;
}

/** The closest whole number, halves upwards (2.5 → 3, −2.5 → −2). */
export function roundHalfUp(value: number): number {
  return Math.floor(value + 0.5);
}

/** The font size of a box whose answer suggests none: 60 % of its height, at least 12. */
export function fallbackFontSize(height: number): number {
  return Math.max(12, roundHalfUp(height * 0.6));
}

function originalOf(patch: CloudPatch): string {
  return typeof patch.original === "string" && patch.original !== "" ? patch.original : patch.text;
}

/** A patch's place and size in page units. */
function placed(box: DetectBox, scale: number) {
  return { x: num(box.x) / scale, y: num(box.y) / scale, w: num(box.w) / scale, h: num(box.h) / scale };
}

/**
 * The items of a translation run, in patch order. Each patch's `y` already counts from the top of
 * the whole image (its slice's first row added).
 */
export function itemsFromPatches(
  patches: readonly CloudPatch[],
  options: { scale: number; visible: boolean; epochMs: number },
): PageItem[] {
  const { scale, visible, epochMs } = options;
  return patches.map((patch, index) => {
    const place = placed(patch, scale);
    const size = num(patch.font_size);
    return {
      id: `${epochMs}-${index}`,
      ...place,
      original: originalOf(patch),
      translated: patch.text,
      text: patch.text,
      visible,
      fontSize: size !== 0 ? size / scale : fallbackFontSize(place.h),
      selected: false,
    };
  });
}

/** The empty boxes of a boxes-only run, for the user to type into. */
export function itemsFromBoxes(boxes: readonly DetectBox[], options: { scale: number; epochMs: number }): PageItem[] {
  const { scale, epochMs } = options;
  return boxes.map((box, index) => {
    const place = placed(box, scale);
    return {
      id: `${epochMs}-${index}`,
      ...place,
      original: "",
      translated: "",
      text: "",
      visible: true,
      fontSize: fallbackFontSize(place.h),
      selected: false,
    };
  });
}

/** `count` characters of base 36. */
export function randomBase36(count: number, random: () => number = Math.random): string {
  let out = "";
  for (let i = 0; i < count; i += 1) out += Math.min(35, Math.floor(random() * 36)).toString(36);
  return out;
}

/** The items a partial re-translation adds, in patch order; each gets an id of its own. */
export function itemsFromRegionPatches(
  patches: readonly CloudPatch[],
  options: { scale: number; epochMs: number; random?: () => number },
): PageItem[] {
  const { scale, epochMs, random } = options;
  return patches.map((patch, index) => {
    const place = placed(patch, scale);
    const size = num(patch.font_size);
    return {
      id: `${epochMs}-rt-${index}-${randomBase36(4, random)}`,
      ...place,
      original: originalOf(patch),
      translated: patch.text,
      text: patch.text,
      visible: true,
      fontSize: size !== 0 ? Math.max(6, size / scale) : fallbackFontSize(place.h),
      selected: false,
    };
  });
}
