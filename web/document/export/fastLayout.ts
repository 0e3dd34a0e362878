// pdf-lib asks fontkit for a full layout (cmap lookup, substitutions, positioning) of every text
// it measures or draws, and then uses only the glyphs; the positions are dropped. For text in
// scripts that need no substitution (Latin, Hangul syllables, kana, CJK ideographs, their
// punctuation) the glyphs are exactly the cmap's, so those texts are mapped straight through a
// per-font glyph cache. Any other text still gets fontkit's full layout.

interface Glyph {
  id: number;
  advanceWidth: number;
}

interface LayoutFont {
  layout(text: string, features?: unknown): { glyphs: Glyph[] };
  glyphForCodePoint(codePoint: number): Glyph;
}

const FAST = Symbol.for("qorvel.directLayout");

/**
 * The invisible characters within the ranges below: Unicode's default-ignorables, which fontkit's
 * layout hides (a blank glyph of no advance) where their cmap glyph would draw a hyphen (the soft
 * hyphen) or a missing-glyph box (zero-width space, direction marks and embeddings, word joiner).
 */
export function isHiddenByLayout(cp: number): boolean {
  return cp === 0xad || (cp >= 0x200b && cp <= 0x200f) || (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2060 && cp <= 0x206f);
}

/** Code points whose glyph is the cmap's glyph, whatever surrounds them. */
function direct(cp: number): boolean {
  if (isHiddenByLayout(cp)) return false; // includes the joiners, which take part in shaping
  return (
    (cp >= 0x20 && cp < 0x7f) || // ASCII
    (cp >= 0xa0 && cp < 0x250) || // Latin-1 and Latin Extended-A/B
    (cp >= 0x2000 && cp < 0x2070) || // punctuation
    (cp >= 0x3000 && cp < 0x3100 && cp !== 0x3099 && cp !== 0x309a) || // CJK punctuation, kana (not the combining sound marks)
    (cp >= 0x3400 && cp < 0x4dc0) ||
    (cp >= 0x4e00 && cp < 0xa000) || // CJK ideographs
    (cp >= 0xac00 && cp < 0xd7a4) || // Hangul syllables
    (cp >= 0xff01 && cp < 0xffa0) // full-width forms
  );
}

/** Whether a text's glyphs are its characters' cmap glyphs, one for one. */
export function isDirectText(text: string): boolean {
  for (let i = 0; i < text.length; i += 1) {
    const cp = text.charCodeAt(i);
    if (!direct(cp) || (cp === 0x66 && i + 1 < text.length && /[fil]/u.test(text[i + 1]!))) return false;
  }
  return true;
}

/** Gives the font a direct glyph mapping for simple texts; other texts keep the full layout. */
export function useDirectLayout(font: Partial<LayoutFont> & { [FAST]?: boolean }): void {
  if (font[FAST] || typeof font.layout !== "function" || typeof font.glyphForCodePoint !== "function") return;
  const fullLayout = font.layout.bind(font);
  const glyphFor = font.glyphForCodePoint.bind(font);
  const glyphs = new Map<number, Glyph>();
  font.layout = (text: string, features?: unknown) => {
    // Surrogates (emoji and other astral characters) and the ligature-forming pairs of Latin
    // text go through the full layout.
    if (!isDirectText(text)) return fullLayout(text, features);
    const out: Glyph[] = [];
    for (let i = 0; i < text.length; i += 1) {
      const cp = text.charCodeAt(i);
      let glyph = glyphs.get(cp);
      if (!glyph) {
        glyph = glyphFor(cp);
        glyphs.set(cp, glyph);
      }
      out.push(glyph);
    }
    return { glyphs: out };
  };
  font[FAST] = true;
}
