import { memo } from "react";
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { GripVertical, X } from "lucide-react";
import { useTx } from "../../shell/I18nContext";
import type { DocPage } from "../model/records";

export const SortableThumb = memo(function SortableThumb(props: {
  page: DocPage;
  fileName: string;
  picture: string | undefined;
  current: boolean;
  dragDisabled: boolean;
  onSelect: (pageId: string) => void;
  onDelete: (pageId: string) => void;
}) {
  const { page, fileName, picture, current } = props;
  const tx = useTx();
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } = useSortable({
    id: page.id,
    disabled: props.dragDisabled,
  });
  const n = page.pageNumInFile;
  return (
    <div
      ref={setNodeRef}
      data-testid="thumb"
      data-page-id={page.id}
      data-current={current}
      className="group relative aspect-[3/4] w-full cursor-pointer overflow-hidden rounded-md bg-black/40"
      style={{
        border: current ? "2px solid rgba(0,212,255,0.95)" : "2px solid rgba(255,255,255,0.08)",
        boxShadow: current ? "0 0 10px rgba(0,212,255,0.45)" : undefined,
        transform: CSS.Transform.toString(transform),
        transition,
        opacity: isDragging ? 0.4 : 1,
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
    >
      {picture !== undefined ? (
        <img data-testid="thumb-picture" src={picture} alt="" draggable={false} className="h-full w-full object-cover" />
      ) : (
        <div className="flex h-full w-full items-center justify-center text-[11px] text-white/40">…</div>
      )}
      <span className="absolute bottom-0.5 right-0.5 rounded bg-black/70 px-1 font-mono text-[9px] text-white/80">{n}</span>
      <span
        ref={setActivatorNodeRef}
        data-testid="thumb-grip"
        className="absolute left-0.5 top-0.5 hidden cursor-grab rounded bg-black/70 text-white/70 group-hover:block"
        title={tx("드래그하여 순서 변경", "Drag to reorder", "ドラッグして並び替え")}
        onClick={(e) => e.stopPropagation()}
        {...attributes}
        {...listeners}
      >
        <GripVertical size={11} />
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
        <X size={11} />
      </button>
    </div>
  );
});
