// pdf.js asks for its character maps, standard fonts and decoder modules by file name. The bundler
// gives every asset a hashed address, so the names are looked up in the table it builds.
const cmaps = import.meta.glob("../../node_modules/pdfjs-dist/cmaps/*.bcmap", { query: "?url", import: "default", eager: true });
const fonts = import.meta.glob("../../node_modules/pdfjs-dist/standard_fonts/*.{pfb,ttf}", { query: "?url", import: "default", eager: true });
const wasm = import.meta.glob("../../node_modules/pdfjs-dist/wasm/*.wasm", { query: "?url", import: "default", eager: true });

function byFileName(table: Record<string, unknown>): Map<string, string> {
  const map = new Map<string, string>();
  for (const [path, url] of Object.entries(table)) map.set(path.slice(path.lastIndexOf("/") + 1), String(url));
  return map;
}

const TABLES: Record<string, Map<string, string>> = {
  cMapUrl: byFileName(cmaps),
  standardFontDataUrl: byFileName(fonts),
  wasmUrl: byFileName(wasm),
};

/** Address of one bundled pdf.js data file, or undefined. */
export function pdfAssetUrl(kind: string, filename: string): string | undefined {
  return TABLES[kind]?.get(filename);
}

/** pdf.js's binary-data factory over the bundled files. */
export class AssetBinaryDataFactory {
  constructor(_options: unknown) {}

  async fetch({ kind, filename }: { kind: string; filename: string }): Promise<Uint8Array> {
    const url = pdfAssetUrl(kind, filename);
    if (url === undefined) throw new Error(`Unable to load ${kind} data: ${filename} is not bundled`);
    const response = await fetch(url);
    if (!response.ok) throw new Error(`Unable to load ${kind} data at: ${url}`);
    return new Uint8Array(await response.arrayBuffer());
  }
}
