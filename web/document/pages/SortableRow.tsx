import { memo, type MouseEvent } from "react";
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { FileText, GripVertical, Image as ImageIcon, X } from "lucide-react";
import { useTx } from "../../shell/I18nContext";
import type { UploadedFile } from "../model/records";

/** One file of the list; drawn again only when its own file or state changes. */
export const SortableRow = memo(function SortableRow(props: {
  file: UploadedFile;
  active: boolean;
  selected: boolean;
  disabled: boolean;
  onClick: (fileId: string, e: MouseEvent) => void;
  onDelete: (fileId: string) => void;
}) {
  const { file, active, selected, disabled } = props;
  const tx = useTx();
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } = useSortable({
    id: file.id,
    disabled,
  });
  const look = active
    ? { background: "rgba(167,139,250,0.18)", border: "1px solid rgba(167,139,250,0.6)" }
    : selected
      ? { background: "rgba(0,212,255,0.15)", border: "1px solid rgba(0,212,255,0.5)" }
      : { background: "transparent", border: "1px solid transparent" };
  const bright = selected || active;
  return (
    <div
      ref={setNodeRef}
      data-testid="file-row"
      data-file-id={file.id}
      data-active={active}
      data-selected={selected}
      className="flex cursor-pointer items-center gap-1.5 rounded-md px-1 py-1 font-mono text-[11px]"
      style={{ ...look, transform: CSS.Transform.toString(transform), transition, opacity: isDragging ? 0.4 : 1 }}
      title={tx(
        `${file.name} · ${file.pageCount}p · 좌측 grip을 잡아 드래그, 행 클릭=선택`,
        `${file.name} · ${file.pageCount}p · grab grip to drag, click row to select`,
        `${file.name} · ${file.pageCount}p · 左の grip でドラッグ、行クリックで選択`,
      )}
      onClick={(e) => props.onClick(file.id, e)}
    >
      <span
        ref={setActivatorNodeRef}
        data-testid="file-grip"
        className={disabled ? "cursor-not-allowed text-white/20" : "cursor-grab text-white/40 hover:text-white/80"}
        onClick={(e) => e.stopPropagation()}
        {...attributes}
        {...listeners}
      >
        <GripVertical size={12} />
      </span>
      <span className={bright ? "text-white" : "text-white/50"}>
        {file.type === "pdf" ? <FileText size={12} /> : <ImageIcon size={12} />}
      </span>
      <span className={`min-w-0 flex-1 truncate ${bright ? "text-white" : "text-white/70"}`}>{file.name}</span>
      <span className="shrink-0 text-white/40">{file.pageCount}p</span>
      <button
        data-testid="file-delete"
        disabled={disabled}
        className="shrink-0 rounded p-0.5 text-white/40 hover:bg-red-500/20 hover:text-red-300 disabled:cursor-not-allowed disabled:opacity-30"
        title={tx("이 파일 삭제", "Delete this file", "このファイルを削除")}
        onClick={(e) => {
          e.stopPropagation();
          props.onDelete(file.id);
        }}
      >
        <X size={12} />
      </button>
    </div>
  );
});
