// From merged lines to what goes to the cloud, and from the cloud's answer to page items.
import type { CloudPatch, PdfTextTranslateInput } from "../../shell/commands";
import type { PageItem } from "../model/records";
import { isUnderlined, type HorizontalSegment } from "./horizontalLines";
import type { PdfTextLine } from "./textLines";

export interface LineStyle {
  bold: boolean;
  underline: boolean;
  fontSize: number;
}

/** The part of a cloud patch read here. A number the cloud sent as non-finite arrives as null. */
export type PatchInput = Pick<CloudPatch, "text" | "x" | "y" | "w" | "h"> & { original?: string | null };

/** Nearest whole number, halves upward: 2.5 gives 3, −2.5 gives −2. */
export function roundHalfUp(value: number): number {
  return Math.floor(value + 0.5);
}

export function lineStyleOf(line: PdfTextLine, segments: readonly HorizontalSegment[]): LineStyle {
  return {
    bold: line.boldCount > line.totalCount / 2,
    underline: isUnderlined(line, segments),
    fontSize: line.fontHeight,
  };
}

/** The text as sent: trimmed, each run of white space one blank. */
export function cleanLineText(text: string): string {
  return text.trim().replace(/\s+/g, " ");
}

export interface LinesToSend {
  sent: PdfTextTranslateInput[];
  styles: LineStyle[];
}

/** The lines sent and their styles, in line order and in step (a line without text goes from both). */
export function linesToSend(lines: readonly PdfTextLine[], segments: readonly HorizontalSegment[]): LinesToSend {
  const sent: PdfTextTranslateInput[] = [];
  const styles: LineStyle[] = [];
  for (const line of lines) {
    const text = cleanLineText(line.text);
    if (text === "") continue;
    sent.push({ text, x: roundHalfUp(line.x), y: roundHalfUp(line.y), w: roundHalfUp(line.w), h: roundHalfUp(line.h) });
    styles.push(lineStyleOf(line, segments));
  }
  return { sent, styles };
}

export interface ItemsFromLinePatchesOptions {
  /** Epoch milliseconds when the items are made. */
  madeAt: number;
  visible: boolean;
  /** The page's number in its PDF document. */
  pageNum: number;
}

/** One item per patch, in patch order; the patch at index i takes the style of line i. */
export function itemsFromLinePatches(
  patches: readonly PatchInput[],
  styles: readonly LineStyle[],
  { madeAt, visible, pageNum }: ItemsFromLinePatchesOptions,
): PageItem[] {
  return patches.map((patch, i) => {
    const [x, y, w, h] = [patch.x ?? 0, patch.y ?? 0, patch.w ?? 0, patch.h ?? 0];
    const style = styles[i] ?? { bold: false, underline: false, fontSize: h * 0.7 };
    const text = patch.text ?? "";
    return {
      id: `${madeAt}-pdf-${i}`,
      x,
      y,
      w,
      h,
      original: patch.original ? patch.original : text,
      translated: text,
      text,
      visible,
      fontSize: Math.max(6, roundHalfUp(style.fontSize)),
      selected: false,
      bold: style.bold,
      underline: style.underline,
      pageNum,
    };
  });
}
