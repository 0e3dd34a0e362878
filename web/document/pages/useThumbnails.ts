import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from "react";
import { useAppStore } from "../../shell/store";
import type { DocPage } from "../model/records";
import { imageThumbnail } from "../load/imageThumbnail";
import { renderPdfPageThumbnail } from "../pdf/pdfRender";
import { PictureCache, type CurrentPageMark } from "./thumbnailCache";

export interface ThumbnailOptions {
  /** The scale PDF pages are rendered at. */
  scale: number;
  /** Console tag for a failed render. */
  logTag: string;
}

/**
 * New pictures are put on screen together at most this often: each time the view changes costs the
 * page's thread a few milliseconds whatever the number of new pictures, time the next render waits.
 */
const SHOW_EVERY_MS = 100;

/**
 * Pictures of the shown pages, made once per page and kept while the view is shown and the page
 * exists. Image pages get a small copy of their picture; PDF pages are rendered small, one at a
 * time, the next page's object asked for meanwhile. A pass overtaken by a newer list of pages
 * stops after its current picture and the newer pass carries on. Each thumbnail reads its own
 * picture (useThumbnailPicture), so a new picture draws that thumbnail alone.
 */
export function useThumbnails(pages: readonly DocPage[], options: ThumbnailOptions): PictureCache {
  const [cache] = useState(() => new PictureCache((flush) => setTimeout(flush, SHOW_EVERY_MS)));
  const running = useRef<Promise<void>>(Promise.resolve());
  const documentPages = useAppStore((s) => s.pages);
  const { scale, logTag } = options;

  // A deleted page never comes back: its picture goes with it (all of them when the document is cleared).
  useEffect(() => {
    cache.keepOnly(new Set(documentPages.map((page) => page.id)));
  }, [cache, documentPages]);

  useEffect(() => {
    let overtaken = false;
    const previous = running.current;
    const pass = (async () => {
      await previous;
      for (let i = 0; i < pages.length; i++) {
        const page = pages[i]!;
        if (overtaken) return;
        if (cache.has(page.id)) continue;
        prefetchNext(pages, i, cache);
        let picture: string;
        try {
          picture =
            page.source.kind === "image"
              ? await imageThumbnail(page)
              : await renderPdfPageThumbnail(page.source.doc, page.source.pageNum, scale);
        } catch (error) {
          if (overtaken) return; // e.g. its document was closed with its file meanwhile
          console.error(logTag, page.id, error);
          continue;
        }
        cache.set(page.id, picture);
      }
    })();
    running.current = pass;
    return () => {
      overtaken = true;
    };
  }, [cache, pages, scale, logTag]);

  return cache;
}

/**
 * Asks for the next PDF page that needs a picture while this one renders: its page object then comes
 * from the worker meanwhile instead of after this render. Only the render is one at a time.
 */
function prefetchNext(pages: readonly DocPage[], index: number, cache: PictureCache) {
  for (let j = index + 1; j < pages.length; j++) {
    const next = pages[j]!;
    if (cache.has(next.id)) continue;
    if (next.source.kind === "pdf-page") next.source.doc.getPage(next.source.pageNum).catch(() => {});
    return;
  }
}

/** The picture of one page from a view's cache; the caller is drawn again when it arrives. */
export function useThumbnailPicture(cache: PictureCache, pageId: string): string | undefined {
  const subscribe = useCallback((listener: () => void) => cache.subscribe(pageId, listener), [cache, pageId]);
  return useSyncExternalStore(subscribe, () => cache.get(pageId));
}

/** Whether `pageId` is the current page; the caller is drawn again when that changes. */
export function useIsCurrentPage(mark: CurrentPageMark, pageId: string): boolean {
  const subscribe = useCallback((listener: () => void) => mark.subscribe(pageId, listener), [mark, pageId]);
  return useSyncExternalStore(subscribe, () => mark.is(pageId));
}
