import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { closestCenter, DndContext, PointerSensor, useSensor, useSensors, type DragEndEvent } from "@dnd-kit/core";
import { SortableContext, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { ChevronDown, ChevronUp } from "lucide-react";
import { useTx } from "../../shell/I18nContext";
import type { DocPage, UploadedFile } from "../model/records";
import type { ViewerMode } from "../model/documentSlice";
import { groupRuns } from "../model/documentOps";
import { EditableNumber } from "../../shell/controls/EditableNumber";
import { SortableThumb, StripReachProvider, type StripReach } from "./SortableThumb";
import { useThumbnailPicture, useThumbnails } from "./useThumbnails";
import { CurrentPageMark } from "./thumbnailCache";

export interface PageThumbnailSidebarProps {
  pages: DocPage[];
  uploadedFiles: UploadedFile[];
  currentPageId: string | null;
  globalPageIndex: number;
  /** Number of all pages, also when only one file's pages are shown. */
  total: number;
  viewerMode: ViewerMode;
  /** A translation runs. */
  disabled: boolean;
  onSelectPage: (pageId: string) => void;
  onReorderPage: (draggedId: string, targetId: string) => void;
  setGlobalPageIndex: (n: number) => void;
  setViewerMode: (mode: ViewerMode) => void;
  onDeletePage: (pageId: string) => void;
}

const TOAST_MS = 1400;
/** A list of at most this many thumbnails is put up at once. */
const ALL_AT_ONCE = 48;
/** Of a longer one, about as many as the strip shows come first; then a few per frame, within a budget of the page's time. */
const FIRST_THUMBS = 6;
const LEAST_THUMBS_PER_FRAME = 4;
const MOST_THUMBS_PER_FRAME = 40;
const FRAME_BUDGET_MS = 6;
const BUSY_FRAME_MS = 34;
const MOST_FRAMES_PASSED = 3;
const LONGEST_FIRST_PICTURE_WAIT_MS = 1500;
const THUMBNAILS = { scale: 0.2, logTag: "[Thumb pdf render]" };
/** Thumbnails that take part in dragging from the start: more than the strip shows at once. */
const NEAR_AT_FIRST = 16;

// One object for the life of the page: a new one at each render gives dnd-kit new activators, and
// with them every thumbnail of the strip is drawn again whenever one picture arrives.
const DRAG_START = { activationConstraint: { distance: 4 } };

/** The 80 px column of page thumbnails left of the viewer. */
export function PageThumbnailSidebar(props: PageThumbnailSidebarProps) {
  const { uploadedFiles, currentPageId, globalPageIndex, total, viewerMode, disabled } = props;
  const tx = useTx();
  // A new current page gives a new list of the same pages: the thumbnails are not put up again for
  // it, only the two whose page stops or starts being current are drawn again.
  const pages = useSameList(props.pages);
  const [currentPage] = useState(() => new CurrentPageMark(currentPageId));
  useLayoutEffect(() => currentPage.set(currentPageId), [currentPage, currentPageId]);
  const pictures = useThumbnails(pages, THUMBNAILS);
  // A long list's thumbnails are put up a few at a time: the 300 of a long document at once held the
  // page's thread for a third of a second, and forty at a time still made frames of 40 ms or more
  // while the strip filled. The first few go up, with their placeholders, two frames after the
  // list comes (not in the frame that puts the views up): laying them out the first time costs the
  // engine some 20-40 ms (their fonts), which would otherwise fall on the frame that shows the
  // first picture. The rest wait for the first picture, so that until then the page's thread is
  // left to the PDF worker's questions and to drawing the first page, for the viewer and the strip
  // alike (or, should the picture not come, for a while), and then come a few per frame, as many
  // as fit in a few milliseconds. The pictures do not wait for the thumbnails.
  const firstId = pages[0]?.id ?? "";
  const firstPictureIn = useThumbnailPicture(pictures, firstId) !== undefined;
  const [waitedFor, setWaitedFor] = useState<string | null>(null);
  useEffect(() => {
    const timer = setTimeout(() => setWaitedFor(firstId), LONGEST_FIRST_PICTURE_WAIT_MS);
    return () => clearTimeout(timer);
  }, [firstId]);
  const growing = firstPictureIn || waitedFor === firstId;
  const [earlyFor, setEarlyFor] = useState<string | null>(null);
  useEffect(() => {
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => setEarlyFor(firstId));
    });
    return () => cancelAnimationFrame(frame);
  }, [firstId]);
  const early = earlyFor === firstId;
  const [upTo, setUpTo] = useState(0);
  // Never fewer than were up before, also when a short list grows long.
  const listedBefore = useRef(0);
  const listedCount =
    pages.length <= ALL_AT_ONCE
      ? pages.length
      : Math.min(pages.length, Math.max(listedBefore.current, growing || early ? Math.max(upTo, FIRST_THUMBS) : upTo));
  useLayoutEffect(() => {
    listedBefore.current = listedCount;
  });
  const step = useRef(LEAST_THUMBS_PER_FRAME);
  useEffect(() => {
    if (!growing || listedCount >= pages.length) return;
    let frame = 0;
    let lastFrameAt = performance.now();
    let passed = 0;
    const grow = (now: number) => {
      // A frame that came late tells of a busy page (the viewer drawing a page, say): the next
      // thumbnails wait a frame or two rather than make it longer still.
      const late = now - lastFrameAt > BUSY_FRAME_MS;
      lastFrameAt = now;
      if (late && passed++ < MOST_FRAMES_PASSED) {
        frame = requestAnimationFrame(grow);
        return;
      }
      const adding = step.current;
      const startedAt = performance.now();
      // Drawn in this frame, and timed: the next step is sized by what this one cost.
      flushSync(() => setUpTo(listedCount + adding));
      const perThumb = Math.max(performance.now() - startedAt, 0.1) / adding;
      step.current = Math.max(LEAST_THUMBS_PER_FRAME, Math.min(MOST_THUMBS_PER_FRAME, Math.floor(FRAME_BUDGET_MS / perThumb)));
    };
    frame = requestAnimationFrame(grow);
    return () => cancelAnimationFrame(frame);
  }, [growing, listedCount, pages.length]);
  const listed = useMemo(() => (pages.length > listedCount ? pages.slice(0, listedCount) : pages), [pages, listedCount]);
  const groups = useMemo(() => groupRuns(listed, uploadedFiles), [listed, uploadedFiles]);
  // Every thumbnail that takes part in dragging is drawn again whenever dnd-kit gets a new list. It
  // holds the pages not put up yet too, so that putting them up changes nothing in it; dnd-kit
  // passes over those, as over the thumbnails out of reach.
  const ids = useMemo(() => pages.map((p) => p.id), [pages]);
  const sensors = useSensors(useSensor(PointerSensor, DRAG_START));

  const [toast, setToast] = useState<string | null>(null);
  const toastTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(toastTimer.current), []);
  const showToast = (text: string) => {
    clearTimeout(toastTimer.current);
    setToast(text);
    toastTimer.current = setTimeout(() => setToast(null), TOAST_MS);
  };

  const previous = () => {
    if (disabled) return;
    if (globalPageIndex <= 1) showToast(tx("첫번째 페이지 입니다", "First page", "最初のページです"));
    else props.setGlobalPageIndex(globalPageIndex - 1);
  };
  const next = () => {
    if (disabled) return;
    if (globalPageIndex >= total) showToast(tx("마지막 페이지 입니다", "Last page", "最後のページです"));
    else props.setGlobalPageIndex(globalPageIndex + 1);
  };

  // Thumbnails take part in dragging only near the visible part of the strip (see StripReach).
  const scroller = useRef<HTMLDivElement>(null);
  const dragging = useRef(false);
  const observer = useRef<IntersectionObserver | null>(null);
  const reach = useMemo<StripReach>(() => {
    const listeners = new Map<Element, (near: boolean) => void>();
    const watcher = () => {
      if (observer.current === null && scroller.current !== null && typeof IntersectionObserver === "function") {
        observer.current = new IntersectionObserver(
          (entries) => {
            for (const entry of entries) listeners.get(entry.target)?.(entry.isIntersecting);
          },
          { root: scroller.current, rootMargin: "480px 0px" },
        );
      }
      return observer.current;
    };
    return {
      watch(element, onNear) {
        listeners.set(element, onNear);
        watcher()?.observe(element);
        return () => {
          listeners.delete(element);
          observer.current?.unobserve(element);
        };
      },
      dragging: () => dragging.current,
    };
  }, []);
  useEffect(() => () => observer.current?.disconnect(), []);

  // The list keeps its handlers while the caller's change, so that it is not put up again for them.
  const handlers = useRef(props);
  useLayoutEffect(() => {
    handlers.current = props;
  });
  const select = useCallback((pageId: string) => handlers.current.onSelectPage(pageId), []);
  const remove = useCallback((pageId: string) => handlers.current.onDeletePage(pageId), []);
  const onDragEnd = useCallback((event: DragEndEvent) => {
    dragging.current = false;
    const { active, over } = event;
    if (handlers.current.disabled || !over || active.id === over.id) return;
    handlers.current.onReorderPage(String(active.id), String(over.id));
  }, []);

  const thumbs = useMemo(() => {
    let shownAt = 0;
    return groups.map((group) => (
      <div key={group.key} data-testid="strip-group" className="flex flex-col gap-1 px-1 pb-2">
        <div className="truncate pt-1 font-mono text-[9px] text-white/40" title={group.file?.name}>
          {group.file?.name}
        </div>
        {group.pages.map((page) => (
          <SortableThumb
            key={page.id}
            page={page}
            fileName={group.file?.name ?? ""}
            pictures={pictures}
            currentPage={currentPage}
            dragDisabled={disabled}
            nearAtFirst={shownAt++ < NEAR_AT_FIRST}
            onSelect={select}
            onDelete={remove}
          />
        ))}
      </div>
    ));
  }, [groups, pictures, currentPage, disabled, select, remove]);

  const grid = viewerMode === "grid";
  const button = "flex w-full items-center justify-center rounded py-0.5 text-white/60 hover:bg-white/10 hover:text-white disabled:opacity-30";

  return (
    <div ref={scroller} data-testid="thumbnail-strip" className="flex h-full w-[80px] flex-col overflow-y-auto overflow-x-hidden border-r border-white/5 bg-black/30">
      <div className="sticky top-0 z-10 flex flex-col items-center gap-0.5 bg-[rgba(10,13,18,0.95)] px-1 py-1 font-mono text-[10px] text-white/70">
        <button data-testid="strip-previous" className={button} disabled={disabled} title={tx("이전 페이지", "Previous page", "前のページ")} onClick={previous}>
          <ChevronUp size={14} />
        </button>
        <div data-testid="strip-position" className="flex items-center gap-0.5">
          <EditableNumber
            value={globalPageIndex}
            min={1}
            max={Math.max(1, total)}
            onChange={props.setGlobalPageIndex}
            title={tx(`페이지 번호 직접 입력 (1~${total})`, `Type page number (1-${total})`, `ページ番号を直接入力 (1〜${total})`)}
            className="cursor-text text-white"
            inputClassName="w-10 rounded bg-black/60 px-0.5 text-center text-white outline-none"
          />
          <span>/</span>
          <span>{total}</span>
        </div>
        <button data-testid="strip-next" className={button} disabled={disabled} title={tx("다음 페이지", "Next page", "次のページ")} onClick={next}>
          <ChevronDown size={14} />
        </button>
        {toast !== null && (
          <div data-testid="strip-toast" className="w-full rounded bg-white/10 px-0.5 py-0.5 text-center text-[9px] leading-tight text-white/90">
            {toast}
          </div>
        )}
        <button
          data-testid="strip-view"
          className="w-full rounded px-1 py-0.5 text-[10px] font-semibold"
          style={grid ? { background: "rgba(139,92,246,0.85)", color: "white" } : { background: "rgba(255,255,255,0.08)" }}
          title={grid ? tx("단일 페이지 작업 모드로", "Single page work mode", "単一ページ作業モードへ") : tx("전체 페이지 그리드 미리보기로", "All pages grid preview", "全ページグリッドプレビューへ")}
          onClick={() => props.setViewerMode(grid ? "single" : "grid")}
        >
          {grid ? tx("작업", "Work", "作業") : tx("전체", "All", "全て")}
        </button>
      </div>
      <DndContext
        sensors={sensors}
        collisionDetection={closestCenter}
        onDragStart={() => (dragging.current = true)}
        onDragCancel={() => (dragging.current = false)}
        onDragEnd={onDragEnd}
      >
        <StripReachProvider reach={reach}>
          <SortableContext items={ids} strategy={verticalListSortingStrategy}>
            {thumbs}
          </SortableContext>
        </StripReachProvider>
      </DndContext>
    </div>
  );
}

/** `list`, or the list before it while that holds the same items in the same order. */
function useSameList<T>(list: readonly T[]): readonly T[] {
  const kept = useRef(list);
  const before = kept.current;
  if (before !== list && (before.length !== list.length || before.some((item, i) => item !== list[i]))) kept.current = list;
  return kept.current;
}
