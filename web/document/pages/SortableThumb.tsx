import { createContext, memo, useCallback, useContext, useEffect, useRef, useState, type ReactNode } from "react";
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { GripVertical, X } from "lucide-react";
import { useTx } from "../../shell/I18nContext";
import type { DocPage } from "../model/records";
import type { CurrentPageMark, PictureCache } from "./thumbnailCache";
import { useIsCurrentPage, useThumbnailPicture } from "./useThumbnails";
import { ThumbnailFace, thumbnailFrameStyle } from "./ThumbnailFace";

/**
 * Which thumbnails take part in dragging. Each one that does is drawn again, by the drag library,
 * whenever the list of pages changes, which at 300 pages cost the page's thread some 200 ms per
 * change: only the thumbnails in and near the strip's visible part take part, and the others join
 * as they come near (or the pointer reaches them). None leaves while a drag is under way.
 */
export interface StripReach {
  /** Tells `onNear` whenever the element comes near the visible part or leaves it. */
  watch(element: Element, onNear: (near: boolean) => void): () => void;
  /** A drag is under way. */
  dragging(): boolean;
}

const Reach = createContext<StripReach | null>(null);

export function StripReachProvider({ reach, children }: { reach: StripReach; children: ReactNode }) {
  return <Reach.Provider value={reach}>{children}</Reach.Provider>;
}

interface ThumbProps {
  page: DocPage;
  fileName: string;
  /** The strip's pictures; this thumbnail shows the one of its page once it is there. */
  pictures: PictureCache;
  /** Whether its page is current; a new current page draws the two thumbnails concerned alone. */
  currentPage: CurrentPageMark;
  dragDisabled: boolean;
  /** Among the first thumbnails, which the strip shows when it opens. */
  nearAtFirst: boolean;
  onSelect: (pageId: string) => void;
  onDelete: (pageId: string) => void;
}

export const SortableThumb = memo(function SortableThumb(props: ThumbProps) {
  const reach = useContext(Reach);
  const [near, setNear] = useState(reach === null || props.nearAtFirst);
  // Leaves only once it has been near and gone away: the first thumbnails that turn out to lie
  // beyond the visible part stay, rather than all leave the drag library together while the strip
  // fills, each leave drawing every other one again.
  const beenNear = useRef(false);
  const onNear = useCallback(
    (isNear: boolean) => {
      if (isNear) beenNear.current = true;
      if (isNear || (beenNear.current && !reach?.dragging())) setNear(isNear);
    },
    [reach],
  );
  return near ? <DraggableThumb {...props} onNear={onNear} /> : <ThumbView {...props} sortable={null} onNear={onNear} />;
});

function DraggableThumb(props: ThumbProps & { onNear: (near: boolean) => void }) {
  const sortable = useSortable({ id: props.page.id, disabled: props.dragDisabled });
  return <ThumbView {...props} sortable={sortable} />;
}

function ThumbView(
  props: ThumbProps & {
    sortable: ReturnType<typeof useSortable> | null;
    onNear: (near: boolean) => void;
  },
) {
  const { page, fileName, sortable, onNear } = props;
  const picture = useThumbnailPicture(props.pictures, page.id);
  const current = useIsCurrentPage(props.currentPage, page.id);
  const tx = useTx();
  const reach = useContext(Reach);
  const element = useRef<HTMLDivElement | null>(null);
  const setNodeRef = sortable?.setNodeRef;
  const ref = useCallback(
    (el: HTMLDivElement | null) => {
      element.current = el;
      setNodeRef?.(el);
    },
    [setNodeRef],
  );
  useEffect(() => {
    if (reach === null || element.current === null) return;
    return reach.watch(element.current, onNear);
  }, [reach, onNear]);
  const n = page.pageNumInFile;
  return (
    <div
      ref={ref}
      data-testid="thumb"
      data-page-id={page.id}
      data-current={current}
      className="group relative aspect-[3/4] w-full cursor-pointer overflow-hidden rounded-md bg-black/40"
      style={{
        ...thumbnailFrameStyle(current, 10),
        transform: CSS.Transform.toString(sortable?.transform ?? null),
        transition: sortable?.transition,
        opacity: sortable?.isDragging ? 0.4 : 1,
      }}
      title={tx(
        `${fileName} · ${n}p · 클릭=이동 · 우클릭/Delete=삭제`,
        `${fileName} · ${n}p · click=navigate · right-click/Delete=delete`,
        `${fileName} · ${n}p · クリック=移動 · 右クリック/Delete=削除`,
      )}
      onClick={() => props.onSelect(page.id)}
      onContextMenu={(e) => {
        e.preventDefault();
        props.onDelete(page.id);
      }}
      onPointerEnter={sortable === null ? () => onNear(true) : undefined}
    >
      <ThumbnailFace picture={picture} pictureTestId="thumb-picture" placeholder="…" pageNum={n} look="strip" />
      {/* The grip's and the delete button's icons were most of the cost of putting up a long
          strip: only a thumbnail near the visible part draws them, since both show only under the
          pointer and the pointer brings a thumbnail near first. */}
      <span
        ref={sortable?.setActivatorNodeRef}
        data-testid="thumb-grip"
        className="absolute left-0.5 top-0.5 hidden cursor-grab rounded bg-black/70 text-white/70 group-hover:block"
        title={tx("드래그하여 순서 변경", "Drag to reorder", "ドラッグして並び替え")}
        onClick={(e) => e.stopPropagation()}
        {...sortable?.attributes}
        {...sortable?.listeners}
      >
        {sortable !== null && <GripVertical size={11} />}
      </span>
      <button
        data-testid="thumb-delete"
        className="absolute right-0.5 top-0.5 hidden rounded bg-black/70 text-white/70 hover:text-red-300 group-hover:block"
        title={tx("이 페이지 삭제", "Delete this page", "このページを削除")}
        onClick={(e) => {
          e.stopPropagation();
          props.onDelete(page.id);
        }}
      >
        {sortable !== null && <X size={11} />}
      </button>
    </div>
  );
}
