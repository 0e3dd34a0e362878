// From merged lines to what goes to the cloud, and from the cloud's answer to page items.
import type { PageItem } from "../records";
import { isUnderlined, type HorizontalSegment } from "./horizontalLines";
import type { PdfTextLine } from "./textLines";

export interface LineStyle {
  bold: boolean;
  underline: boolean;
  fontSize: number;
}

/** One line as `pdf_text_translate` takes it. */
export interface PdfTextTranslateInput {
  text: string;
  x: number;
  y: number;
  w: number;
  h: number;
}

/** One patch of the cloud's answer, as far as it is read here. */
export interface CloudPatch {
  text: string;
  x: number;
  y: number;
  w: number;
  h: number;
  font_size?: number;
  original?: string;
}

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

export interface ItemsFromPatchesOptions {
  /** Epoch milliseconds when the items are made. */
  madeAt: number;
  visible: boolean;
  /** The page's number in its PDF document. */
  pageNum: number;
}

/** One item per patch, in patch order; the patch at index i takes the style of line i. */
export function itemsFromPatches(
  patches: readonly CloudPatch[],
  styles: readonly LineStyle[],
  { madeAt, visible, pageNum }: ItemsFromPatchesOptions,
): PageItem[] {
  return patches.map((patch, i) => {
    const style = styles[i] ?? { bold: false, underline: false, fontSize: patch.h * 0.7 };
    const text = patch.text ?? "";
    return {
      id: `${madeAt}-pdf-${i}`,
      x: patch.x,
      y: patch.y,
      w: patch.w,
      h: patch.h,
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
