import { useEffect, useRef, useState } from "react";
import type { DocPage } from "../model/records";
import { renderPdfPageToJpeg } from "../pdf/pdfRender";

export interface ThumbnailOptions {
  scale: number;
  quality: number;
  /** Console tag for a failed render. */
  logTag: string;
}

/** Lets the page paint and handle input between two renders. */
const breather = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * Pictures of the shown pages, page id to data URL, made once per page and kept while the view is
 * shown. Image pages reuse their own data URL; PDF pages are rendered small, one at a time. A pass
 * overtaken by a newer list of pages stops after its current render and the newer pass carries on.
 */
export function useThumbnails(pages: readonly DocPage[], options: ThumbnailOptions): Record<string, string> {
  const [pictures, setPictures] = useState<Record<string, string>>({});
  const cache = useRef(new Map<string, string>());
  const running = useRef<Promise<void>>(Promise.resolve());
  const { scale, quality, logTag } = options;

  useEffect(() => {
    let overtaken = false;
    const previous = running.current;
    const pass = (async () => {
      await previous;
      for (const page of pages) {
        if (overtaken) return;
        if (cache.current.has(page.id)) continue;
        let picture: string;
        if (page.source.kind === "image") {
          picture = page.source.dataUrl;
        } else {
          try {
            picture = await renderPdfPageToJpeg(page.source.doc, page.source.pageNum, scale, quality);
          } catch (error) {
            if (overtaken) return; // e.g. its document was closed with its file meanwhile
            console.error(logTag, page.id, error);
            continue;
          }
          await breather();
        }
        cache.current.set(page.id, picture);
        setPictures((shown) => ({ ...shown, [page.id]: picture }));
      }
    })();
    running.current = pass;
    return () => {
      overtaken = true;
    };
  }, [pages, scale, quality, logTag]);

  return pictures;
}
