// The document's views as the frame places them, wired to the root store.
import { useMemo, useRef } from "react";
import { AnimatePresence, motion, useIsPresent } from "motion/react";
import { useShallow } from "zustand/react/shallow";
import { useAppStore } from "./store";
import { deriveDocumentView, shownPages } from "../document/model/documentOps";
import { PageGridView } from "../document/pages/PageGridView";
import { PageThumbnailSidebar, type PageThumbnailSidebarProps } from "../document/pages/PageThumbnailSidebar";
import { thumbnailStripInputs, thumbnailStripShown } from "../document/pages/thumbnailStrip";

function useShownPages() {
  const { pages, uploadedFiles, currentPageId, pageItemsMap } = useAppStore(
    useShallow((s) => ({ pages: s.pages, uploadedFiles: s.uploadedFiles, currentPageId: s.currentPageId, pageItemsMap: s.pageItemsMap })),
  );
  return useMemo(() => {
    const view = deriveDocumentView({ pages, uploadedFiles, currentPageId, pageItemsMap });
    return { view, shown: shownPages(pages, view.allPagesAreImages, view.activeFileId) };
  }, [pages, uploadedFiles, currentPageId, pageItemsMap]);
}

/** The thumbnail strip left of the viewer, while `thumbnailStripShown` says so. */
export function DocumentThumbnailStrip() {
  const visible = useAppStore((state) => thumbnailStripShown(thumbnailStripInputs(state)));
  // The strip's contents select the pages themselves: the exit animation keeps its last children,
  // and React their previous render, after the strip has gone, and neither may hold the pages of a
  // cleared document.
  return (
    <AnimatePresence initial={false}>
      {visible && (
        <motion.div
          key="strip"
          className="h-full shrink-0 overflow-hidden"
          initial={{ width: 0, opacity: 0 }}
          animate={{ width: 80, opacity: 1 }}
          exit={{ width: 0, opacity: 0 }}
          transition={{ duration: 0.22, ease: [0.4, 0, 0.2, 1] }}
        >
          <ThumbnailStripBody />
        </motion.div>
      )}
    </AnimatePresence>
  );
}

function ThumbnailStripBody() {
  // While the strip slides away it goes on showing what it showed last, as it did before.
  const present = useIsPresent();
  const strip = useStripProps();
  const shownLast = useRef(strip);
  if (present) shownLast.current = strip;
  return <PageThumbnailSidebar {...shownLast.current} />;
}

function useStripProps(): PageThumbnailSidebarProps {
  const { view, shown } = useShownPages();
  const s = useAppStore(
    useShallow((state) => ({
      total: state.pages.length,
      uploadedFiles: state.uploadedFiles,
      currentPageId: state.currentPageId,
      viewerMode: state.viewerMode,
      disabled: state.translating,
      setCurrentPageId: state.setCurrentPageId,
      handleReorderPage: state.handleReorderPage,
      setGlobalPageIndex: state.setGlobalPageIndex,
      setViewerMode: state.setViewerMode,
      handleDeletePage: state.handleDeletePage,
    })),
  );
  return {
    pages: shown,
    uploadedFiles: s.uploadedFiles,
    currentPageId: s.currentPageId,
    globalPageIndex: view.globalPageIndex,
    total: s.total,
    viewerMode: s.viewerMode,
    disabled: s.disabled,
    onSelectPage: s.setCurrentPageId,
    onReorderPage: s.handleReorderPage,
    setGlobalPageIndex: s.setGlobalPageIndex,
    setViewerMode: s.setViewerMode,
    onDeletePage: s.handleDeletePage,
  };
}

/** The page grid, in the viewer's place while the viewer mode is "grid". */
export function DocumentGridSlot() {
  const { grid, empty } = useAppStore(
    useShallow((state) => ({ grid: state.viewerMode === "grid", empty: state.pages.length === 0 })),
  );
  if (!grid) return null;
  // The grid selects the pages itself and starts afresh when the document empties: one still
  // mounted keeps its previous render, and with it a cleared document's pages, in React's copy.
  return (
    <div className="absolute inset-0 z-10">
      <DocumentGrid key={empty ? "empty" : "document"} />
    </div>
  );
}

function DocumentGrid() {
  const { shown } = useShownPages();
  const s = useAppStore(
    useShallow((state) => ({
      uploadedFiles: state.uploadedFiles,
      currentPageId: state.currentPageId,
      setCurrentPageId: state.setCurrentPageId,
      setViewerMode: state.setViewerMode,
      handleDeletePage: state.handleDeletePage,
    })),
  );
  return (
    <PageGridView
      pages={shown}
      uploadedFiles={s.uploadedFiles}
      currentPageId={s.currentPageId}
      onSelectPage={(pageId) => {
        s.setCurrentPageId(pageId);
        s.setViewerMode("single");
      }}
      onClose={() => s.setViewerMode("single")}
      onDeletePage={s.handleDeletePage}
    />
  );
}
