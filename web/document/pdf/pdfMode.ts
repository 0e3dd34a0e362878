import { pageStorage, readStored, writeStored, type KeyValueStorage } from "../../shell/pageStorage";

export type PdfProcessMode = "text" | "image";

export const PDF_MODE_KEY = "qorvel_pdf_mode";

/** The stored text "image" gives "image"; anything else, or nothing, gives "text". */
export function readPdfMode(storage: KeyValueStorage | undefined = pageStorage()): PdfProcessMode {
  return readStored(storage, PDF_MODE_KEY) === "image" ? "image" : "text";
}

export function storePdfMode(mode: PdfProcessMode, storage: KeyValueStorage | undefined = pageStorage()): void {
  writeStored(storage, PDF_MODE_KEY, mode);
}
