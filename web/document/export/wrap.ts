// Line wrapping by measured width: between words first, then between characters (whole code
// points) for what still does not fit.

/** What wrapping needs of a font: pdf-lib's PDFFont has this shape. */
export interface MeasuringFont {
  widthOfTextAtSize(text: string, size: number): number;
}

/** The width estimate for text the font cannot measure: characters × size × 0.55. */
export function estimatedWidth(text: string, fontSize: number): number {
  return Array.from(text).length * fontSize * 0.55;
}

/** The font's width of the text at the size, or the estimate when the font cannot measure it. */
export function safeWidthOf(font: MeasuringFont | null, text: string, fontSize: number): number {
  if (font) {
    try {
      const width = font.widthOfTextAtSize(text, fontSize);
      if (Number.isFinite(width)) return width;
    } catch {
      // A standard font cannot encode most non-Latin text; fall through to the estimate.
    }
  }
  return estimatedWidth(text, fontSize);
}

/** Breaks a line between characters: each line as long as fits, but never empty. */
export function wrapByChar(text: string, width: number, fontSize: number, font: MeasuringFont | null): string[] {
  const lines: string[] = [];
  let current = "";
  for (const char of text) {
    const candidate = current + char;
    if (current === "" || safeWidthOf(font, candidate, fontSize) <= width) {
      current = candidate;
    } else {
      lines.push(current);
      current = char;
    }
  }
  if (current !== "") lines.push(current);
  return lines;
}

/** Words and the whitespace runs between them, in order. */
function tokens(text: string): string[] {
  return text.match(/\s+|\S+/gu) ?? [];
}

/** Wraps between words; a line still too wide for the width is then broken between characters. */
export function wrapText(text: string, width: number, fontSize: number, font: MeasuringFont | null): string[] {
  // A text that fits as a whole is the one line the word walk would make of it (a text's width
  // never falls below the width of its start), found with one measurement instead of one a word.
  const whole = text.trim();
  if (whole === "") return [];
  if (safeWidthOf(font, whole, fontSize) <= width) return [whole];
  const lines: string[] = [];
  let current = "";
  for (const token of tokens(text)) {
    const candidate = current + token;
    if (current === "" || safeWidthOf(font, candidate, fontSize) <= width) {
      current = candidate;
      continue;
    }
    const closed = current.trim();
    if (closed !== "") lines.push(closed);
    current = token.trimStart();
  }
  const last = current.trim();
  if (last !== "") lines.push(last);
  return lines.flatMap((line) => (safeWidthOf(font, line, fontSize) > width ? wrapByChar(line, width, fontSize, font) : [line]));
}
