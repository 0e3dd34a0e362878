import { useCallback, useLayoutEffect, useMemo, useRef, useState, type MouseEvent } from "react";
import { closestCenter, DndContext, PointerSensor, useSensor, useSensors, type DragEndEvent } from "@dnd-kit/core";
import { SortableContext, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { ChevronDown, ChevronRight } from "lucide-react";
import { useTx } from "../../shell/I18nContext";
import type { UploadedFile } from "../model/records";
import { clickRow, EMPTY_SELECTION, liveSelection, withoutFile, type FileSelection } from "../model/fileSelection";
import { SortableRow } from "./SortableRow";

export interface FileListProps {
  uploadedFiles: UploadedFile[];
  activeFileId: string | null;
  /** A translation or another task of the work panel runs: no dragging, no deleting. */
  disabled: boolean;
  onDeleteFiles: (fileIds: string[]) => void;
  onReorderFiles: (draggedId: string, targetId: string) => void;
  onNavigateToFile: (fileId: string) => void;
}

// One object for the life of the page: a new one at each render gives dnd-kit new activators, and
// with them every row is drawn again whenever the list is.
const DRAG_START = { activationConstraint: { distance: 4 } };

/** The loaded files: selection with Shift and Ctrl, drag from the grip, delete. */
export function FileList({ uploadedFiles, activeFileId, disabled, onDeleteFiles, onReorderFiles, onNavigateToFile }: FileListProps) {
  const tx = useTx();
  // Expanded when at most 3 files exist the first time the list has files to show; after that
  // only the toggle changes it.
  const firstLook = useRef<boolean | null>(null);
  if (firstLook.current === null && uploadedFiles.length > 0) firstLook.current = uploadedFiles.length <= 3;
  const [toggled, setToggled] = useState<boolean | null>(null);
  const expanded = toggled ?? firstLook.current ?? true;
  const [rawSelection, setSelection] = useState<FileSelection>(EMPTY_SELECTION);
  const sensors = useSensors(useSensor(PointerSensor, DRAG_START));
  const ids = useMemo(() => uploadedFiles.map((f) => f.id), [uploadedFiles]);
  const selection = liveSelection(rawSelection, ids);
  const selected = new Set(selection.selected);

  // The rows keep their handlers while the list's state and the caller's handlers change, so that a
  // row is drawn again only when its own file or state changes.
  const latest = useRef({ selection, ids, disabled, onDeleteFiles, onReorderFiles, onNavigateToFile });
  useLayoutEffect(() => {
    latest.current = { selection, ids, disabled, onDeleteFiles, onReorderFiles, onNavigateToFile };
  });
  const onRowClick = useCallback((fileId: string, e: MouseEvent) => {
    const { selection, ids, onNavigateToFile } = latest.current;
    const out = clickRow(selection, ids, fileId, { shift: e.shiftKey, ctrl: e.ctrlKey || e.metaKey });
    setSelection(out.selection);
    if (out.navigate) onNavigateToFile(fileId);
  }, []);
  const onRowDelete = useCallback((fileId: string) => {
    setSelection((s) => withoutFile(s, fileId));
    latest.current.onDeleteFiles([fileId]);
  }, []);
  const onDragEnd = useCallback((event: DragEndEvent) => {
    const { active, over } = event;
    if (latest.current.disabled || !over || active.id === over.id) return;
    latest.current.onReorderFiles(String(active.id), String(over.id));
  }, []);

  if (uploadedFiles.length === 0) return null;

  return (
    <div data-testid="file-list" className="font-mono text-[11px] text-white/80">
      <div className="flex items-center justify-between py-1">
        <button
          data-testid="file-list-toggle"
          className="flex items-center gap-1 text-white/70 hover:text-white"
          title={tx("파일 목록 접기/펴기", "Toggle file list", "ファイルリスト折りたたみ/展開")}
          onClick={() => setToggled(!expanded)}
        >
          {expanded ? <ChevronDown size={12} /> : <ChevronRight size={12} />}
          <span data-testid="file-list-count">
            {tx(`파일 ${uploadedFiles.length}`, `Files ${uploadedFiles.length}`, `ファイル ${uploadedFiles.length}`)}
            {selected.size > 0 && tx(` · 선택 ${selected.size}`, ` · selected ${selected.size}`, ` · 選択 ${selected.size}`)}
          </span>
        </button>
        {selected.size > 0 && (
          <button
            data-testid="file-list-delete"
            disabled={disabled}
            className="rounded px-2 py-0.5 text-red-300 hover:bg-red-500/20 disabled:cursor-not-allowed disabled:opacity-30"
            style={{ background: "rgba(239,68,68,0.15)" }}
            title={tx("선택 파일 일괄 삭제", "Delete selected files", "選択ファイルを一括削除")}
            onClick={() => {
              onDeleteFiles([...selection.selected]);
              setSelection(EMPTY_SELECTION);
            }}
          >
            {tx("삭제", "Delete", "削除")}
          </button>
        )}
      </div>
      {expanded && (
        <div className="flex max-h-[128px] flex-col gap-0.5 overflow-y-auto">
          <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
            <SortableContext items={ids} strategy={verticalListSortingStrategy}>
              {uploadedFiles.map((file) => (
                <SortableRow
                  key={file.id}
                  file={file}
                  active={file.id === activeFileId}
                  selected={selected.has(file.id)}
                  disabled={disabled}
                  onClick={onRowClick}
                  onDelete={onRowDelete}
                />
              ))}
            </SortableContext>
          </DndContext>
        </div>
      )}
    </div>
  );
}
