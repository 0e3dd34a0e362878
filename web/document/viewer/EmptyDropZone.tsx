// The empty viewer: a drop zone that loads one PDF or image while no page is current.
import { useRef, useState } from "react";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { ImageIcon } from "lucide-react";
import { useTx } from "../../shell/I18nContext";
import { openPdfDocument } from "../load/pdfDocument";
import { decodeImageSize, readAsDataUrl } from "../load/imageData";

export const ACCEPTED_TYPES = "application/pdf,image/png,image/jpeg,image/jpg,image/webp";

export interface DropLoaders {
  handlePdfLoaded(doc: PDFDocumentProxy, name?: string, bytes?: Uint8Array): void;
  handleImageLoaded(dataUrl: string, width: number, height: number, name?: string): unknown;
}

/**
 * Loads one file: a PDF (by type or a name ending in ".pdf") opened from its bytes, an image (a
 * type beginning "image/") decoded for its natural size. Other files are ignored; failures are
 * logged and add nothing.
 */
export async function loadDroppedFile(file: File, loaders: DropLoaders): Promise<void> {
  if (file.type === "application/pdf" || file.name.toLowerCase().endsWith(".pdf")) {
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const doc = await openPdfDocument(bytes);
      loaders.handlePdfLoaded(doc, file.name, bytes);
    } catch (error) {
      console.error("[Upload PDF]", error);
    }
    return;
  }
  if (file.type.startsWith("image/")) {
    try {
      const dataUrl = await readAsDataUrl(file);
      const size = await decodeImageSize(dataUrl);
      loaders.handleImageLoaded(dataUrl, size.width, size.height, file.name);
    } catch (error) {
      console.error("[Upload image]", error);
    }
  }
}

export interface EmptyDropZoneProps extends DropLoaders {
  /** Files are taken only while no page is current, live mode is off and no translation runs. */
  accepting: boolean;
  live: boolean;
}

export function EmptyDropZone({ accepting, live, handlePdfLoaded, handleImageLoaded }: EmptyDropZoneProps) {
  const tx = useTx();
  const input = useRef<HTMLInputElement>(null);
  const [dragOver, setDragOver] = useState(false);
  const load = (file: File | undefined) => {
    if (file !== undefined) void loadDroppedFile(file, { handlePdfLoaded, handleImageLoaded });
  };
  return (
    <div
      data-testid="empty-drop-zone"
      className={`absolute inset-0 z-10 flex flex-col items-center justify-center gap-2 ${accepting ? "cursor-pointer" : ""}`}
      style={{
        outline: dragOver ? "2px dashed rgba(34,211,238,0.9)" : "none",
        outlineOffset: -8,
        // In live mode the shapes are drawn over the window: the zone lets presses through.
        pointerEvents: live ? "none" : undefined,
      }}
      onClick={() => {
        if (accepting) input.current?.click();
      }}
      onDragOver={(e) => {
        if (!accepting) return;
        e.preventDefault();
        setDragOver(true);
      }}
      onDragLeave={() => setDragOver(false)}
      onDrop={(e) => {
        e.preventDefault();
        setDragOver(false);
        if (accepting) load(e.dataTransfer.files[0]);
      }}
    >
      <div className="flex flex-col items-center gap-2 transition-opacity duration-[400ms]" style={{ opacity: live ? 0 : 1 }}>
        <ImageIcon size={40} className="text-slate-500" />
        <div className="text-sm font-medium text-slate-300">{tx("PDF 또는 이미지", "PDF or image", "PDF または画像")}</div>
        <div className="text-xs text-slate-500">
          {tx(
            "클릭하거나 드래그&드롭 (또는 우측 캡처 버튼)",
            "Click or drag & drop (or use the capture button on the right)",
            "クリックまたはドラッグ&ドロップ (または右側のキャプチャボタン)",
          )}
        </div>
      </div>
      <input
        ref={input}
        type="file"
        accept={ACCEPTED_TYPES}
        className="hidden"
        data-testid="empty-file-input"
        onClick={(e) => e.stopPropagation()}
        onChange={(e) => {
          const file = e.target.files?.[0];
          e.target.value = "";
          load(file);
        }}
      />
    </div>
  );
}
