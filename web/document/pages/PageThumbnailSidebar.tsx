import { useEffect, useMemo, useRef, useState } from "react";
import { closestCenter, DndContext, PointerSensor, useSensor, useSensors, type DragEndEvent } from "@dnd-kit/core";
import { SortableContext, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { ChevronDown, ChevronUp } from "lucide-react";
import { useTx } from "../../shell/I18nContext";
import type { DocPage, UploadedFile } from "../model/records";
import type { ViewerMode } from "../model/documentSlice";
import { groupRuns } from "../model/documentOps";
import { EditableNumber } from "../../shell/controls/EditableNumber";
import { SortableThumb, StripReachProvider, type StripReach } from "./SortableThumb";
import { useThumbnails } from "./useThumbnails";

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
/** Thumbnails put up at once, and then per frame. */
const FIRST_THUMBS = 16;
const MORE_THUMBS = 40;
const THUMBNAILS = { scale: 0.2, logTag: "[Thumb pdf render]" };
/** Thumbnails that take part in dragging from the start: more than the strip shows at once. */
const NEAR_AT_FIRST = 16;

// One object for the life of the page: a new one at each render gives dnd-kit new activators, and
// with them every thumbnail of the strip is drawn again whenever one picture arrives.
const DRAG_START = { activationConstraint: { distance: 4 } };

/** The 80 px column of page thumbnails left of the viewer. */
export function PageThumbnailSidebar(props: PageThumbnailSidebarProps) {
  const { pages, uploadedFiles, currentPageId, globalPageIndex, total, viewerMode, disabled } = props;
  const tx = useTx();
  const pictures = useThumbnails(pages, THUMBNAILS);
  // A long list's thumbnails are put up a few dozen per frame: the 300 of a long document at once
  // held the page's thread for a third of a second, the first render waiting behind them. The
  // pictures do not wait for them.
  const [upTo, setUpTo] = useState(FIRST_THUMBS);
  useEffect(() => {
    if (upTo >= pages.length) return;
    const frame = requestAnimationFrame(() => setUpTo((n) => n + MORE_THUMBS));
    return () => cancelAnimationFrame(frame);
  }, [upTo, pages.length]);
  const listed = useMemo(() => (pages.length > upTo ? pages.slice(0, upTo) : pages), [pages, upTo]);
  const groups = useMemo(() => groupRuns(listed, uploadedFiles), [listed, uploadedFiles]);
  // The same list while the same pages are shown in the same order (a new current page gives a new
  // list of pages): every thumbnail is drawn again whenever dnd-kit gets a new list.
  const shownIds = useRef<string[]>([]);
  const ids = useMemo(() => {
    const next = listed.map((p) => p.id);
    const same = next.length === shownIds.current.length && next.every((id, i) => id === shownIds.current[i]);
    if (!same) shownIds.current = next;
    return shownIds.current;
  }, [listed]);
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

  const onDragEnd = (event: DragEndEvent) => {
    dragging.current = false;
    const { active, over } = event;
    if (disabled || !over || active.id === over.id) return;
    props.onReorderPage(String(active.id), String(over.id));
  };

  const grid = viewerMode === "grid";
  let shownAt = 0;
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
            {groups.map((group) => (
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
                    current={page.id === currentPageId}
                    dragDisabled={disabled}
                    nearAtFirst={shownAt++ < NEAR_AT_FIRST}
                    onSelect={props.onSelectPage}
                    onDelete={props.onDeletePage}
                  />
                ))}
              </div>
            ))}
          </SortableContext>
        </StripReachProvider>
      </DndContext>
    </div>
  );
}
