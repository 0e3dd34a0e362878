// The writer's drawing on one page, written as PDF content operators in one stream. pdf-lib's
// own drawing calls build an object per operator and operand, which costs more than the whole
// rest of an export of thousands of items; the operators here are the same few (filled
// rectangles, lines of text, strokes), in the same PDF coordinates.
import { zlibSync, strToU8 } from "fflate";
import type { PDFDocument, PDFFont, PDFPage } from "pdf-lib";
import { isDirectText } from "./fastLayout";
import { IDENTITY, isIdentity, type Affine } from "../pdf/pageView";

function num(value: number): string {
  const rounded = Math.round(value * 1000) / 1000;
  return rounded === 0 ? "0" : String(rounded);
}

/**
 * Encodes lines in one embedded font. A text whose glyphs are its characters' own glyphs is
 * encoded character by character from what the font gave for each character the first time
 * (which also puts the glyph in the subset); any other text goes through the font whole.
 */
export class LineEncoder {
  private readonly perChar = new Map<string, string>();

  constructor(
    private readonly font: PDFFont,
    private readonly direct: boolean,
  ) {}

  encode(line: string): string {
    if (!this.direct || !isDirectText(line)) return this.font.encodeText(line).toString();
    let hex = "";
    for (const char of line) {
      let code = this.perChar.get(char);
      if (code === undefined) {
        code = this.font.encodeText(char).toString().slice(1, -1);
        this.perChar.set(char, code);
      }
      hex += code;
    }
    return `<${hex}>`;
  }
}

export class PageContent {
  private readonly parts: string[] = [];
  private fontKey: string | null = null;

  constructor(
    private readonly doc: PDFDocument,
    private readonly page: PDFPage,
    private readonly font: PDFFont,
    private readonly encoder: LineEncoder,
    /** From the coordinates given here to the page's own space (a turned or cropped page's frame). */
    private readonly toPage: Affine = IDENTITY,
  ) {}

  /** A filled rectangle in grey (1 white, 0 black), PDF coordinates (y up) of the frame. */
  fillRect(x: number, y: number, width: number, height: number, grey: number): void {
    this.parts.push(`${num(grey)} g ${num(x)} ${num(y)} ${num(width)} ${num(height)} re f`);
  }

  /** The line in the font's encoding, as a PDF string; throws when the font cannot encode it. */
  encode(line: string): string {
    return this.encoder.encode(line);
  }

  /** One line of text with its baseline at y; throws, drawing nothing, when the font cannot encode it. */
  text(line: string, x: number, y: number, size: number, grey: number, encoded = this.encode(line)): void {
    this.fontKey ??= this.page.node.newFontDictionary(this.font.name, this.font.ref).toString();
    this.parts.push(`${num(grey)} g BT ${this.fontKey} ${num(size)} Tf 1 0 0 1 ${num(x)} ${num(y)} Tm ${encoded} Tj ET`);
  }

  /** A horizontal stroke. */
  hline(x1: number, x2: number, y: number, thickness: number, grey: number): void {
    this.parts.push(`${num(grey)} G ${num(thickness)} w 0 J ${num(x1)} ${num(y)} m ${num(x2)} ${num(y)} l S`);
  }

  /** Adds what was drawn as one compressed stream after the page's own content. */
  flush(): void {
    if (this.parts.length === 0) return;
    const context = this.doc.context;
    // Reaching the page's entries wraps its own content in q/Q once, so a transform that the
    // page leaves in place does not move what is drawn here.
    this.page.node.normalizedEntries();
    const frame = isIdentity(this.toPage) ? "" : `${this.toPage.map(num).join(" ")} cm\n`;
    const operators = strToU8(`q\n${frame}${this.parts.join("\n")}\nQ\n`, true);
    const stream = context.stream(zlibSync(operators, { level: 6 }), { Filter: "FlateDecode" });
    this.page.node.addContentStream(context.register(stream));
    this.parts.length = 0;
  }
}

