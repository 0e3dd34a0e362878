// Plain boxes over the stage at the display scale, one per visible item in list order. A click
// selects the box alone; the press does not reach the viewer's rubber band.
import type { PageItem } from "../records";

export interface PlaceholderBoxesProps {
  pageId: string;
  items: readonly PageItem[];
  /** Display pixels per page unit. */
  scale: number;
  /** A box just drawn with the box tool, to open for typing. */
  editingId?: string | null;
  onSelect?(id: string): void;
}

export function PlaceholderBoxes({ pageId, items, scale, onSelect }: PlaceholderBoxesProps) {
  return (
    <div data-testid="boxes" data-page-id={pageId} className="pointer-events-none absolute inset-0">
      {items.map((item) =>
        item.visible ? (
          <div
            key={item.id}
            data-item-id={item.id}
            data-selected={item.selected}
            className="pointer-events-auto absolute overflow-hidden text-slate-900"
            style={{
              left: item.x * scale,
              top: item.y * scale,
              width: item.w * scale,
              height: item.h * scale,
              fontSize: item.fontSize * scale,
              lineHeight: 1.15,
              background: "rgba(255,255,255,0.9)",
              outline: item.selected ? "2px solid rgba(34,211,238,0.95)" : item.pageNum === undefined ? "1px solid rgba(0,0,0,0.25)" : "none",
            }}
            onMouseDown={(e) => e.stopPropagation()}
            onClick={(e) => {
              e.stopPropagation();
              onSelect?.(item.id);
            }}
          >
            {item.text}
          </div>
        ) : null,
      )}
    </div>
  );
}
