import { useRef, useState, type DragEvent } from "react";
import { FileText, RotateCcw, Upload } from "lucide-react";
import { useTx } from "../../shell/I18nContext";
import { FILE_ACCEPT, uploadTexts } from "./uploadFlow";

export interface FileDropAreaProps {
  /** Several files at once (translate tab) or one (search tab). */
  multiple: boolean;
  /** `translating` or the panel's `busy`: no choosing, no dropping. */
  locked: boolean;
  isPdf: boolean;
  hasContent: boolean;
  fileName: string | null;
  totalPages: number;
  currentPageIndex: number;
  onFiles(files: File[]): void;
  /** A click while locked. */
  onLockedClick(): void;
  onClearAll(): void;
}

/** The drop area with its hidden file input. */
export function FileDropArea(props: FileDropAreaProps) {
  const tx = useTx();
  const input = useRef<HTMLInputElement>(null);
  const [dragOver, setDragOver] = useState(false);
  const Icon = props.isPdf ? FileText : Upload;

  const onClick = () => {
    if (props.locked) {
      props.onLockedClick();
      return;
    }
    input.current?.click();
  };
  const onDragOver = (e: DragEvent) => {
    if (props.locked) return; // not accepted: the engine shows the drop as refused
    e.preventDefault();
    setDragOver(true);
  };
  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    setDragOver(false);
    if (props.locked) return;
    props.onFiles(Array.from(e.dataTransfer.files));
  };

  return (
    <div
      data-testid="file-drop-area"
      role="button"
      tabIndex={0}
      onClick={onClick}
      onDragOver={onDragOver}
      onDragLeave={() => setDragOver(false)}
      onDrop={onDrop}
      className="relative flex items-center gap-3 rounded-[10px] border border-dashed px-3 py-3 transition-colors"
      style={{
        borderColor: dragOver ? "rgba(0,212,255,0.8)" : "rgba(255,255,255,0.15)",
        background: dragOver ? "rgba(0,212,255,0.08)" : "rgba(255,255,255,0.02)",
        opacity: props.locked ? 0.5 : 1,
        cursor: props.locked ? "not-allowed" : "pointer",
      }}
      data-drag-over={dragOver}
    >
      <input
        ref={input}
        data-testid="file-input"
        type="file"
        hidden
        accept={FILE_ACCEPT}
        multiple={props.multiple}
        onChange={(e) => {
          const files = Array.from(e.target.files ?? []);
          e.target.value = ""; // the same file can be chosen again
          props.onFiles(files);
        }}
      />
      <Icon size={18} className="shrink-0 text-white/50" />
      <div className="min-w-0 flex-1">
        <div data-testid="file-drop-name" className="truncate font-mono text-[12px] text-white/80">
          {props.fileName ?? uploadTexts.prompt(tx)}
        </div>
        <div className="font-mono text-[10px] text-white/40">
          {props.isPdf ? uploadTexts.pdfLine(tx, props.totalPages, props.currentPageIndex) : "PDF · PNG · JPG"}
        </div>
      </div>
      {props.hasContent && (
        <button
          type="button"
          data-testid="file-clear-all"
          title={uploadTexts.clearAll(tx)}
          className="shrink-0 rounded p-1 text-white/40 transition-colors hover:bg-white/5 hover:text-white"
          onClick={(e) => {
            e.stopPropagation();
            props.onClearAll();
          }}
        >
          <RotateCcw size={14} />
        </button>
      )}
    </div>
  );
}
