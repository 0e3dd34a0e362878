import type { DocPage, PageItem, UploadedFile } from "./records";

/** The part of the document that the reorder and delete rules work on. */
export interface DocumentCore {
  uploadedFiles: UploadedFile[];
  pages: DocPage[];
  currentPageId: string | null;
  pageItemsMap: Record<string, PageItem[]>;
}

/**
 * Takes the dragged entry out and puts it in at the target's former index, so it lands after the
 * target when moved down and before it when moved up. Null when nothing moves.
 */
export function moveById<T extends { id: string }>(list: readonly T[], draggedId: string, targetId: string): T[] | null {
  if (draggedId === targetId) return null;
  const from = list.findIndex((entry) => entry.id === draggedId);
  const to = list.findIndex((entry) => entry.id === targetId);
  if (from < 0 || to < 0) return null;
  const next = [...list];
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved!);
  return next;
}

/** Pages grouped by file in file order, each file's pages in their existing order. */
export function pagesInFileOrder(files: readonly UploadedFile[], pages: readonly DocPage[]): DocPage[] {
  return files.flatMap((file) => pages.filter((page) => page.fileId === file.id));
}

export function reorderFiles(
  files: readonly UploadedFile[],
  pages: readonly DocPage[],
  draggedId: string,
  targetId: string,
): { uploadedFiles: UploadedFile[]; pages: DocPage[] } | null {
  const moved = moveById(files, draggedId, targetId);
  if (!moved) return null;
  return { uploadedFiles: moved, pages: pagesInFileOrder(moved, pages) };
}

function withoutKeys<V>(map: Record<string, V>, keys: ReadonlySet<string>): Record<string, V> {
  const next: Record<string, V> = {};
  for (const [key, value] of Object.entries(map)) if (!keys.has(key)) next[key] = value;
  return next;
}

export interface DeleteOutcome extends DocumentCore {
  /** Ids of the pages that went, so their undo histories can go with them. */
  removedPageIds: string[];
}

export function deleteFiles(doc: DocumentCore, fileIds: readonly string[]): DeleteOutcome {
  const gone = new Set(fileIds);
  const removed = doc.pages.filter((page) => gone.has(page.fileId)).map((page) => page.id);
  const removedSet = new Set(removed);
  const pages = doc.pages.filter((page) => !removedSet.has(page.id));
  const currentGone = doc.currentPageId !== null && removedSet.has(doc.currentPageId);
  return {
    uploadedFiles: doc.uploadedFiles.filter((file) => !gone.has(file.id)),
    pages,
    currentPageId: currentGone ? (pages[0]?.id ?? null) : doc.currentPageId,
    pageItemsMap: withoutKeys(doc.pageItemsMap, removedSet),
    removedPageIds: removed,
  };
}

export function deletePage(doc: DocumentCore, pageId: string): DeleteOutcome | null {
  const index = doc.pages.findIndex((page) => page.id === pageId);
  if (index < 0) return null;
  const victim = doc.pages[index]!;
  const rest = doc.pages.filter((page) => page.id !== pageId);
  let n = 0;
  const pages = rest.map((page) => (page.fileId === victim.fileId ? { ...page, pageNumInFile: ++n } : page));
  const uploadedFiles =
    n === 0
      ? doc.uploadedFiles.filter((file) => file.id !== victim.fileId)
      : doc.uploadedFiles.map((file) => (file.id === victim.fileId ? { ...file, pageCount: n } : file));
  let currentPageId = doc.currentPageId;
  if (currentPageId === pageId) {
    currentPageId = (pages[index] ?? pages[index - 1] ?? pages[0])?.id ?? null;
  }
  return {
    uploadedFiles,
    pages,
    currentPageId,
    pageItemsMap: withoutKeys(doc.pageItemsMap, new Set([pageId])),
    removedPageIds: [pageId],
  };
}

/** The id of the n-th page (1-based), or null for a position that is not a whole number in 1..count. */
export function pageIdAtPosition(pages: readonly DocPage[], n: number): string | null {
  if (!Number.isInteger(n) || n < 1 || n > pages.length) return null;
  return pages[n - 1]!.id;
}

/** Where the document stands: the current page, its file and its position. */
export interface PagesView {
  currentPage: DocPage | null;
  imageData: string | null;
  pdfDoc: import("pdfjs-dist").PDFDocumentProxy | null;
  pageIndex: number;
  imageSize: { w: number; h: number };
  activeFileId: string | null;
  currentFilePages: DocPage[];
  pageIndexInFile: number;
  totalPagesInFile: number;
  globalPageIndex: number;
  allPagesAreImages: boolean;
}

/** The pages' view with the current page's items. */
export interface DocumentView extends PagesView {
  items: PageItem[];
}

const NO_ITEMS: PageItem[] = [];

/** The pages of one file that the document holds: the one count of a file's pages. */
export function pagesOfFile(pages: readonly DocPage[], fileId: string | null): DocPage[] {
  return fileId === null ? [] : pages.filter((page) => page.fileId === fileId);
}

/** The view of the pages alone, for readers that must not follow every change of the items. */
export function derivePagesView(doc: Omit<DocumentCore, "pageItemsMap">): PagesView {
  const index = doc.currentPageId === null ? -1 : doc.pages.findIndex((page) => page.id === doc.currentPageId);
  const currentPage = index < 0 ? null : doc.pages[index]!;
  const source = currentPage?.source;
  const activeFileId = currentPage?.fileId ?? null;
  const currentFilePages = pagesOfFile(doc.pages, activeFileId);
  return {
    currentPage,
    imageData: source?.kind === "image" ? source.dataUrl : null,
    pdfDoc: source?.kind === "pdf-page" ? source.doc : null,
    pageIndex: source?.kind === "pdf-page" ? source.pageNum : 1,
    imageSize: { w: currentPage?.width ?? 0, h: currentPage?.height ?? 0 },
    activeFileId,
    currentFilePages,
    pageIndexInFile: currentPage?.pageNumInFile ?? 1,
    totalPagesInFile: currentFilePages.length,
    globalPageIndex: index + 1,
    allPagesAreImages: doc.pages.length > 0 && doc.pages.every((page) => page.source.kind === "image"),
  };
}

export function deriveDocumentView(doc: DocumentCore): DocumentView {
  const view = derivePagesView(doc);
  return { ...view, items: (view.currentPage && doc.pageItemsMap[view.currentPage.id]) || NO_ITEMS };
}

/** The pages the strip and the grid show: all pages when all are images, else the active file's. */
export function shownPages(pages: readonly DocPage[], allPagesAreImages: boolean, activeFileId: string | null): DocPage[] {
  if (allPagesAreImages) return [...pages];
  return pages.filter((page) => page.fileId === activeFileId);
}

export interface PageGroup {
  /** Stable key for the run: its file and its first page. */
  key: string;
  file: UploadedFile | undefined;
  pages: DocPage[];
}

/** Runs of consecutive pages of one file, each shown under its file's name. */
export function groupRuns(pages: readonly DocPage[], files: readonly UploadedFile[]): PageGroup[] {
  const groups: PageGroup[] = [];
  for (const page of pages) {
    const last = groups[groups.length - 1];
    if (last && last.pages[0]!.fileId === page.fileId) last.pages.push(page);
    else groups.push({ key: `${page.fileId}:${page.id}`, file: files.find((f) => f.id === page.fileId), pages: [page] });
  }
  return groups;
}

/** The document with a file and its pages added at the end. */
export function appendFile(
  doc: Pick<DocumentCore, "uploadedFiles" | "pages">,
  file: UploadedFile,
  pages: readonly DocPage[],
): { uploadedFiles: UploadedFile[]; pages: DocPage[] } {
  return { uploadedFiles: [...doc.uploadedFiles, file], pages: [...doc.pages, ...pages] };
}

/**
 * The document with more pages of a file already in it added at the end, numbered on from the
 * file's page count; null when the file is gone (deleted, or the document cleared, meanwhile).
 */
export function appendPagesToFile(
  doc: Pick<DocumentCore, "uploadedFiles" | "pages">,
  fileId: string,
  pages: readonly Omit<DocPage, "pageNumInFile">[],
): { uploadedFiles: UploadedFile[]; pages: DocPage[] } | null {
  const file = doc.uploadedFiles.find((f) => f.id === fileId);
  if (!file) return null;
  const numbered = pages.map((page, i) => ({ ...page, pageNumInFile: file.pageCount + i + 1 }));
  return {
    uploadedFiles: doc.uploadedFiles.map((f) => (f === file ? { ...f, pageCount: f.pageCount + pages.length } : f)),
    pages: [...doc.pages, ...numbered],
  };
}

/** The open PDF documents that no page of `after` uses any more. */
export function orphanedPdfDocs(
  before: readonly DocPage[],
  after: readonly DocPage[],
): import("pdfjs-dist").PDFDocumentProxy[] {
  const docsOf = (pages: readonly DocPage[]) =>
    new Set(pages.flatMap((page) => (page.source.kind === "pdf-page" ? [page.source.doc] : [])));
  const kept = docsOf(after);
  return [...docsOf(before)].filter((doc) => !kept.has(doc));
}

/**
 * The page a finished load shows: its first added page while that still exists, else the first
 * page that was not there before the load (members may be deleted while later ones load).
 */
export function pageToShowAfterLoad(
  pages: readonly DocPage[],
  before: ReadonlySet<string>,
  firstPageId: string,
): string | null {
  if (pages.some((page) => page.id === firstPageId)) return firstPageId;
  return pages.find((page) => !before.has(page.id))?.id ?? null;
}

/** The translate set-up's file and range for one file: all its pages, and where the current page is. */
export function setupRangeFor(doc: DocumentCore, file: UploadedFile) {
  const { currentPage } = deriveDocumentView(doc);
  return {
    selectedFileId: file.id,
    fromPage: 1,
    toPage: pagesOfFile(doc.pages, file.id).length,
    currentPageInFile: currentPage?.fileId === file.id ? currentPage.pageNumInFile : 1,
  };
}
