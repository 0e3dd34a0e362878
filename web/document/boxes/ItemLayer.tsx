// The text boxes of one page over the viewer's stage, at the stage's scale. Every change goes
// through the items slice; a box whose inputs did not change keeps its element untouched. A drag
// in progress changes no item: the layer moves the elements of the boxes it carries directly
// (the group rules decide which), and the drag's end makes one change of the list.
import { useCallback, useLayoutEffect, useRef, useState } from "react";
import { useAppStore } from "../../shell/store";
import type { PageItem } from "../records";
import { ItemOverlay, boxLook } from "./ItemOverlay";
import { placeElements, type BoxElements } from "./boxPlace";
import { applyPatch, withoutItem, type ItemPatch } from "./patchRules";

export interface ItemLayerProps {
  pageId: string;
  items: readonly PageItem[];
  scale: number;
  /** A box just drawn with the box tool, to open for typing. */
  editingId?: string | null;
  /** Starts the viewer's additive selection band at a window position (a Shift press that travels). */
  onStartBand?(clientX: number, clientY: number): void;
}

interface Ghost {
  item: PageItem;
  index: number;
  key: number;
}

let ghostKeys = 0;

/** The layer's class while a drag carries more than one box. */
export const GROUP_MOVING_CLASS = "qorvel-group-moving";

export function ItemLayer({ pageId, items, scale, editingId = null, onStartBand }: ItemLayerProps) {
  const setItems = useAppStore((s) => s.setItems);
  const handleItemSelect = useAppStore((s) => s.handleItemSelect);
  const boxOpacity = useAppStore((s) => s.boxOpacity);
  const textOpacity = useAppStore((s) => s.textOpacity);
  const extractOnly = useAppStore((s) => !s.translateOptions.makeBoxes && s.translateOptions.extractTranslate);
  const bandStart = useRef(onStartBand);
  bandStart.current = onStartBand;

  const onPatch = useCallback(
    (id: string, patch: ItemPatch) => setItems((list) => applyPatch(list, id, patch), pageId),
    [setItems, pageId],
  );
  const onDelete = useCallback((id: string) => setItems((list) => withoutItem(list, id), pageId), [setItems, pageId]);
  const onSelect = useCallback((id: string, additive: boolean) => handleItemSelect(id, additive), [handleItemSelect]);
  const onBand = useCallback((x: number, y: number) => bandStart.current?.(x, y), []);

  // The shown boxes' elements, and the boxes a drag in progress has moved away from their items.
  const elements = useRef(new Map<string, BoxElements>());
  const dragged = useRef(new Set<string>());
  const shown = useRef({ items, scale });
  shown.current = { items, scale };
  const onElement = useCallback((id: string, part: keyof BoxElements, element: HTMLElement | null) => {
    const map = elements.current;
    const entry = map.get(id) ?? {};
    entry[part] = element;
    if (entry.box || entry.handles || entry.toolbar) map.set(id, entry);
    else map.delete(id);
  }, []);
  const place = useCallback((item: PageItem) => {
    const entry = elements.current.get(item.id);
    if (entry) placeElements(entry, item, shown.current.scale);
  }, []);
  const layer = useRef<HTMLDivElement>(null);
  const onDragShow = useCallback(
    (id: string, patch: ItemPatch) => {
      const before = shown.current.items;
      const after = applyPatch(before, id, patch);
      const moved = dragged.current;
      for (let i = 0; i < after.length; i++) {
        const item = after[i]!;
        if (item !== before[i]) {
          moved.add(item.id);
          place(item);
        } else if (moved.delete(item.id)) {
          place(item);
        }
      }
      // A moving group is drawn without its glow and with plain handles: the engine repaints
      // every box it carries on every frame, and those are the costly parts of a box's paint.
      layer.current?.classList.toggle(GROUP_MOVING_CLASS, moved.size > 1);
    },
    [place],
  );
  const onDragEnd = useCallback(
    (id: string, patch: ItemPatch | null) => {
      // Boxes go back to their items; the change, if any, moves them on with its render.
      const moved = dragged.current;
      if (moved.size > 0) {
        for (const item of shown.current.items) if (moved.has(item.id)) place(item);
        moved.clear();
      }
      layer.current?.classList.remove(GROUP_MOVING_CLASS);
      if (patch !== null) onPatch(id, patch);
    },
    [place, onPatch],
  );

  const ghosts = useFadingBoxes(pageId, items);

  let selectedCount = 0;
  for (const item of items) if (item.selected && ++selectedCount > 1) break;

  return (
    <div ref={layer} data-item-layer={pageId} style={{ position: "absolute", inset: 0, pointerEvents: "none" }}>
      {items.map((item, index) => (
        <ItemOverlay
          key={item.id}
          item={item}
          scale={scale}
          index={index}
          onPatch={onPatch}
          onDragShow={onDragShow}
          onDragEnd={onDragEnd}
          onElement={onElement}
          onDelete={onDelete}
          onSelect={onSelect}
          onStartBand={onBand}
          extractOnly={extractOnly}
          soleSelected={item.selected && selectedCount === 1}
          boxOpacity={boxOpacity}
          textOpacity={textOpacity}
          openInEdit={item.id === editingId}
        />
      ))}
      {ghosts.list.map((ghost) => {
        const { boxStyle, textStyle, label } = boxLook(ghost.item, scale, ghost.index, boxOpacity, textOpacity);
        return (
          <div
            key={`ghost-${ghost.key}`}
            className="qorvel-box-out"
            aria-hidden
            style={{ ...boxStyle, pointerEvents: "none" }}
            onAnimationEnd={() => ghosts.drop(ghost.key)}
          >
            <div style={textStyle}>{label ?? ""}</div>
          </div>
        );
      })}
    </div>
  );
}

/** Boxes that left the page's list or were hidden, kept for their fade-out. */
function useFadingBoxes(pageId: string, items: readonly PageItem[]) {
  const [list, setList] = useState<Ghost[]>([]);
  const before = useRef({ pageId, items });
  useLayoutEffect(() => {
    const prev = before.current;
    before.current = { pageId, items };
    if (prev.pageId !== pageId) {
      setList([]);
      return;
    }
    if (prev.items === items) return;
    const shown = new Set<string>();
    for (const item of items) if (item.visible) shown.add(item.id);
    const gone: Ghost[] = [];
    prev.items.forEach((item, index) => {
      if (item.visible && !shown.has(item.id)) gone.push({ item: { ...item, selected: false }, index, key: ++ghostKeys });
    });
    if (gone.length > 0) setList((current) => [...current, ...gone]);
  }, [pageId, items]);
  const drop = useCallback((key: number) => setList((current) => current.filter((ghost) => ghost.key !== key)), []);
  return { list, drop };
}
