// fontkit 1.1.1 copies each glyph record of a TrueType subset as it is. When the subset is small
// enough for the short `loca` format, which stores offsets halved, a glyph record of odd length
// shifts every later glyph by one byte and the viewer reads garbage. We pad each copied record
// to an even length (TrueType allows trailing padding after a glyph) by wrapping the subset's
// glyph copier once, on the fontkit that the writer hands to pdf-lib.
import fontkit from "@pdf-lib/fontkit";
import { useDirectLayout } from "./fastLayout";

interface GlyphRecord {
  length: number;
  [index: number]: number;
}

interface TrueTypeSubsetInternals {
  glyf: GlyphRecord[];
  offset: number;
  _addGlyph(gid: number): number;
}

const PATCHED = Symbol.for("qorvel.evenGlyphRecords");

function padded(record: GlyphRecord): GlyphRecord {
  const out = new Uint8Array(record.length + 1);
  for (let i = 0; i < record.length; i += 1) out[i] = record[i]!;
  // Keep the record's own kind (fontkit's Buffer) where it offers a copy constructor.
  const kind = (record as { constructor?: { from?: (data: Uint8Array) => GlyphRecord } }).constructor;
  return typeof kind?.from === "function" ? kind.from(out) : out;
}

/** Makes the TrueType subsets of this fontkit font (and every other: the class is shared) pad glyphs. */
export function padSubsetGlyphs(font: { createSubset?: () => unknown }): void {
  if (typeof font.createSubset !== "function") return;
  const proto = Object.getPrototypeOf(font.createSubset()) as Partial<TrueTypeSubsetInternals> & { [PATCHED]?: boolean };
  if (proto[PATCHED] || typeof proto._addGlyph !== "function") return; // CFF subsets have no glyph copier
  const copyGlyph = proto._addGlyph;
  proto._addGlyph = function (this: TrueTypeSubsetInternals, gid: number): number {
    const index = copyGlyph.call(this, gid);
    const record = this.glyf[index];
    if (record && record.length % 2 === 1) {
      this.glyf[index] = padded(record);
      this.offset += 1;
    }
    return index;
  };
  proto[PATCHED] = true;
}

type FontkitFont = ReturnType<typeof fontkit.create>;

// Parsed fonts by the bytes they were read from. The font bytes live in the download cache for
// the page's life, and every export of the same font would otherwise parse (and copy) the whole
// file again. A parsed font is only read from: each export makes its own subset of it.
const parsed = new WeakMap<Uint8Array, Map<string, FontkitFont>>();

/**
 * The fontkit the writer registers with pdf-lib: the same library, with padded subset glyphs,
 * the direct glyph mapping for simple texts, and one parse per font file.
 */
export const evenGlyphFontkit = {
  create(data: Uint8Array, postscriptName?: string): FontkitFont {
    const byName = parsed.get(data) ?? new Map<string, FontkitFont>();
    const known = byName.get(postscriptName ?? "");
    if (known) return known;
    // fontkit copies a typed array byte by byte into its own buffer kind; a whole ArrayBuffer it
    // wraps as it is (it only ever reads the font's bytes).
    const whole = data.byteOffset === 0 && data.byteLength === data.buffer.byteLength && data.buffer instanceof ArrayBuffer;
    const font = fontkit.create((whole ? data.buffer : data) as Uint8Array, postscriptName);
    padSubsetGlyphs(font as { createSubset?: () => unknown });
    useDirectLayout(font as unknown as Parameters<typeof useDirectLayout>[0]);
    byName.set(postscriptName ?? "", font);
    parsed.set(data, byName);
    return font;
  },
};
