import type { PDFDocumentProxy } from "pdfjs-dist";

/** One loaded file, in file-list order. */
export interface UploadedFile {
  id: string;
  name: string;
  type: "pdf" | "image";
  /** At least 1; lowered when one of the file's pages is deleted. */
  pageCount: number;
  /** PDF files only: a copy of the bytes taken before the document was opened (the export needs it). */
  rawData?: Uint8Array;
}

/** Where a page's picture comes from. The PDF document object is shared by all pages of its file. */
export type PageSource =
  | { kind: "image"; dataUrl: string }
  | { kind: "pdf-page"; doc: PDFDocumentProxy; pageNum: number };

/** One page, in display order. */
export interface DocPage {
  id: string;
  fileId: string;
  /** 1-based number within its file; renumbered when a page of the file is deleted, not by reordering. */
  pageNumInFile: number;
  source: PageSource;
  /** Natural pixel size of an image page; 0 and 0 for a PDF page. */
  width: number;
  height: number;
}

/** One text box of a page, in page units. */
export interface PageItem {
  id: string;
  x: number;
  y: number;
  w: number;
  h: number;
  original: string;
  translated: string;
  text: string;
  visible: boolean;
  fontSize: number;
  selected: boolean;
  bold?: boolean;
  underline?: boolean;
  pageNum?: number;
}

export interface TranslateOptions {
  makeBoxes: boolean;
  extractTranslate: boolean;
}

let idCounter = 0;

/** "{prefix}-{epoch ms}-{n}", n one counter for the whole page, so ids made in the same millisecond differ. */
export function newId(prefix = "id"): string {
  idCounter += 1;
  return `${prefix}-${Date.now()}-${idCounter}`;
}
