export type PdfProcessMode = "text" | "image";

export const PDF_MODE_KEY = "qorvel_pdf_mode";

type KeyValueStorage = Pick<Storage, "getItem" | "setItem">;

function pageStorage(): KeyValueStorage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

/** The stored text "image" gives "image"; anything else, or nothing, gives "text". */
export function readPdfMode(storage: KeyValueStorage | undefined = pageStorage()): PdfProcessMode {
  try {
    return storage?.getItem(PDF_MODE_KEY) === "image" ? "image" : "text";
  } catch {
    return "text";
  }
}

export function storePdfMode(mode: PdfProcessMode, storage: KeyValueStorage | undefined = pageStorage()): void {
  try {
    storage?.setItem(PDF_MODE_KEY, mode);
  } catch {
    // storage refused: the mode lasts as long as the page
  }
}
