// The text boxes of one page over the viewer's stage, at the stage's scale, read from the page's
// items. Every change goes through the items slice. The layer follows only which boxes there are
// (their ids in order) and how many are selected; each box follows its own item, so a keystroke
// or a font change renders that one box. A drag in progress changes no item: the layer moves the
// elements of the boxes it carries directly (the group rules decide which), and the drag's end
// makes one change of the list.
import { memo, useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { useShallow } from "zustand/react/shallow";
import { useAppStore, useAppStoreApi, type AppState, type AppStore } from "../../shell/store";
import type { PageItem } from "../model/records";
import { ItemOverlay, boxLook, type ItemOverlayProps } from "./ItemOverlay";
import { placeElements, type BoxElements, type BoxPart } from "./boxPlace";
import { applyPatch, withoutItem, type ItemPatch } from "./patchRules";

export interface ItemLayerProps {
  pageId: string;
  scale: number;
  /** A box just drawn with the box tool, to open for typing. */
  editingId?: string | null;
  /** Starts the viewer's additive selection band at a window position (a Shift press that travels). */
  onStartBand?(clientX: number, clientY: number, pointerId: number, move: PointerEvent): void;
}

interface Ghost {
  item: PageItem;
  index: number;
  key: number;
}

let ghostKeys = 0;

/** The layer's class while a drag carries more than one box. */
export const GROUP_MOVING_CLASS = "qorvel-group-moving";
/** The layer's class while a drag moves more than one box without resizing them. */
export const GROUP_CARRIED_CLASS = "qorvel-group-carried";

const NO_ITEMS: readonly PageItem[] = [];
const itemsOf = (state: AppState, pageId: string): readonly PageItem[] => state.pageItemsMap[pageId] ?? NO_ITEMS;

/** The number of selected items, counted up to 2 (all that the toolbar's rule asks). */
function selectedUpToTwo(items: readonly PageItem[]): number {
  let count = 0;
  for (const item of items) if (item.selected && ++count > 1) break;
  return count;
}

/**
 * Each box's own item, told to that box alone when it changes: one comparison of the page's list
 * per change of the store, instead of one subscription per box.
 */
interface BoxFeed {
  /** The item `id`, looked for at `index` first. */
  item(id: string, index: number): PageItem | undefined;
  listen(id: string, onChange: () => void): () => void;
  /** Follows the store; gives the way to stop. */
  start(): () => void;
}

function boxFeed(store: AppStore, pageId: string): BoxFeed {
  const listeners = new Map<string, Set<() => void>>();
  let seen = itemsOf(store.getState(), pageId);
  const tell = (id: string) => listeners.get(id)?.forEach((onChange) => onChange());
  const compare = (items: readonly PageItem[]) => {
    const before = seen;
    if (items === before) return;
    seen = items;
    if (items.length !== before.length) {
      for (const id of [...listeners.keys()]) tell(id);
      return;
    }
    for (let i = 0; i < items.length; i++) {
      const now = items[i]!;
      const then = before[i]!;
      if (now === then) continue;
      tell(now.id);
      if (then.id !== now.id) tell(then.id);
    }
  };
  return {
    item(id, index) {
      const items = itemsOf(store.getState(), pageId);
      const at = items[index];
      return at !== undefined && at.id === id ? at : items.find((entry) => entry.id === id);
    },
    listen(id, onChange) {
      let set = listeners.get(id);
      if (!set) listeners.set(id, (set = new Set()));
      set.add(onChange);
      return () => {
        set.delete(onChange);
        if (set.size === 0) listeners.delete(id);
      };
    },
    start() {
      compare(itemsOf(store.getState(), pageId));
      return store.subscribe((state) => compare(itemsOf(state, pageId)));
    },
  };
}

export function ItemLayer({ pageId, scale, editingId = null, onStartBand }: ItemLayerProps) {
  const store = useAppStoreApi();
  const feed = useMemo(() => boxFeed(store, pageId), [store, pageId]);
  useEffect(() => feed.start(), [feed]);
  const setItems = useAppStore((s) => s.setItems);
  const handleItemSelect = useAppStore((s) => s.handleItemSelect);
  const boxOpacity = useAppStore((s) => s.boxOpacity);
  const textOpacity = useAppStore((s) => s.textOpacity);
  const extractOnly = useAppStore((s) => !s.translateOptions.makeBoxes && s.translateOptions.extractTranslate);
  const ids = useAppStore(useShallow((s) => itemsOf(s, pageId).map((item) => item.id)));
  const selectedCount = useAppStore((s) => selectedUpToTwo(itemsOf(s, pageId)));
  const bandStart = useRef(onStartBand);
  bandStart.current = onStartBand;

  const onPatch = useCallback(
    (id: string, patch: ItemPatch) => setItems((list) => applyPatch(list, id, patch), pageId),
    [setItems, pageId],
  );
  const onDelete = useCallback((id: string) => setItems((list) => withoutItem(list, id), pageId), [setItems, pageId]);
  const onSelect = useCallback((id: string, additive: boolean) => handleItemSelect(id, additive), [handleItemSelect]);
  const onBand = useCallback(
    (x: number, y: number, pointerId: number, move: PointerEvent) => bandStart.current?.(x, y, pointerId, move),
    [],
  );

  // The shown boxes' elements, and the boxes a drag in progress has moved away from their items.
  const elements = useRef(new Map<string, BoxElements>());
  const dragged = useRef(new Set<string>());
  const scaleNow = useRef(scale);
  scaleNow.current = scale;
  const onElement = useCallback((id: string, part: BoxPart, element: HTMLElement | null) => {
    const map = elements.current;
    const entry = map.get(id) ?? {};
    entry[part] = element;
    if (entry.box || entry.handles || entry.toolbar) map.set(id, entry);
    else map.delete(id);
  }, []);
  const place = useCallback((item: PageItem, last = false, withHandles = true) => {
    const entry = elements.current.get(item.id);
    if (!entry) return;
    // Renders write these elements too: a drag's first write and its last are whole ones.
    placeElements(entry, item, scaleNow.current, last || !dragged.current.has(item.id), withHandles);
    if (last) entry.written = undefined;
  }, []);
  const layer = useRef<HTMLDivElement>(null);
  const onDragShow = useCallback(
    (id: string, patch: ItemPatch) => {
      const before = itemsOf(store.getState(), pageId);
      const after = applyPatch(before, id, patch);
      let changed = 0;
      for (let i = 0; i < after.length; i++) if (after[i] !== before[i]) changed++;
      // A moving group is drawn without its glow and with plain handles: the engine repaints
      // every box it carries on every frame, and those are the costly parts of a box's paint.
      // A group that is only moved shows no handles at all until it stands (its boxes keep
      // their selected border), and its hidden handle frames are placed at the release; a
      // resized group keeps them, one of them being held.
      const group = changed > 1;
      const carried = group && patch.w === undefined && patch.h === undefined;
      layer.current?.classList.toggle(GROUP_MOVING_CLASS, group);
      layer.current?.classList.toggle(GROUP_CARRIED_CLASS, carried);
      const moved = dragged.current;
      for (let i = 0; i < after.length; i++) {
        const item = after[i]!;
        if (item !== before[i]) {
          place(item, false, !carried);
          moved.add(item.id);
        } else if (moved.has(item.id)) {
          place(item, true);
          moved.delete(item.id);
        }
      }
    },
    [store, pageId, place],
  );
  const onDragEnd = useCallback(
    (id: string, patch: ItemPatch | null) => {
      // Boxes go back to their items; the change, if any, moves them on with its render.
      const moved = dragged.current;
      if (moved.size > 0) {
        for (const item of itemsOf(store.getState(), pageId)) if (moved.has(item.id)) place(item, true);
        moved.clear();
      }
      layer.current?.classList.remove(GROUP_MOVING_CLASS, GROUP_CARRIED_CLASS);
      if (patch !== null) onPatch(id, patch);
    },
    [store, pageId, place, onPatch],
  );

  const ghosts = useFadingBoxes(pageId);

  return (
    <div ref={layer} data-item-layer={pageId} style={{ position: "absolute", inset: 0, pointerEvents: "none" }}>
      {ids.map((id, index) => (
        <StoredBox
          key={id}
          feed={feed}
          id={id}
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
          oneSelected={selectedCount === 1}
          boxOpacity={boxOpacity}
          textOpacity={textOpacity}
          openInEdit={id === editingId}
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

type StoredBoxProps = Omit<ItemOverlayProps, "item" | "soleSelected"> & {
  feed: BoxFeed;
  id: string;
  /** Exactly one box of the page is selected. */
  oneSelected: boolean;
};

/** One box, following its own item of the page's list (found at its place, else by its id). */
const StoredBox = memo(function StoredBox({ feed, id, oneSelected, ...rest }: StoredBoxProps) {
  const { index } = rest;
  const listen = useCallback((onChange: () => void) => feed.listen(id, onChange), [feed, id]);
  const item = useSyncExternalStore(listen, () => feed.item(id, index));
  if (item === undefined) return null;
  return <ItemOverlay item={item} soleSelected={item.selected && oneSelected} {...rest} />;
});

/** Boxes that left the page's list or were hidden, kept for their fade-out. */
function useFadingBoxes(pageId: string) {
  const store = useAppStoreApi();
  const [state, setState] = useState<{ pageId: string; list: Ghost[] }>({ pageId, list: [] });
  useEffect(
    () =>
      store.subscribe((now, before) => {
        const items = itemsOf(now, pageId);
        const earlier = itemsOf(before, pageId);
        if (items === earlier) return;
        const shown = new Set<string>();
        for (const item of items) if (item.visible) shown.add(item.id);
        const gone: Ghost[] = [];
        earlier.forEach((item, index) => {
          if (item.visible && !shown.has(item.id)) gone.push({ item: { ...item, selected: false }, index, key: ++ghostKeys });
        });
        if (gone.length > 0) {
          setState((current) => ({ pageId, list: current.pageId === pageId ? [...current.list, ...gone] : gone }));
        }
      }),
    [store, pageId],
  );
  const drop = useCallback(
    (key: number) => setState((current) => ({ ...current, list: current.list.filter((ghost) => ghost.key !== key) })),
    [],
  );
  return { list: state.pageId === pageId ? state.list : [], drop };
}
