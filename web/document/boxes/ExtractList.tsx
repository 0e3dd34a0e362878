// The list of the current page's items under the translate tab's controls: rows with their texts,
// selection by click, Ctrl and Shift, the bulk bar, the two opacities and the box tool. The list
// keeps no item state of its own besides the anchor of Shift ranges.
import { Eye, EyeOff, Link2, Minus, Plus, SquarePlus, Trash2, Unlink2, X } from "lucide-react";
import { memo, useCallback, useDeferredValue, useEffect, useRef, useState, type ReactNode, type SyntheticEvent } from "react";
import { useTx } from "../../shell/I18nContext";
import { EditableNumber } from "../../shell/controls/EditableNumber";
import type { PageItem } from "../model/records";
import type { AppState } from "../../shell/store";
import {
  clickRow,
  fontFromText,
  growBoxes,
  rowOriginal,
  rowText,
  shiftFont,
  shiftItemFont,
  summarise,
  toggleItemVisibility,
  toggleSelectAll,
  toggleSelectedVisibility,
  widthFromText,
  type RowModifiers,
  type SelectionSummary,
} from "./listRules";
import { deselectAll, withoutSelected, type BoxRect } from "./patchRules";
import { listTexts } from "./texts";

export type ItemsChange = (update: (current: PageItem[]) => PageItem[]) => void;

export interface ExtractListProps {
  items: readonly PageItem[];
  onItemsChange: ItemsChange;
  onItemDoubleClick(id: string): void;
  boxOpacity: number;
  textOpacity: number;
  onBoxOpacityChange(value: number): void;
  onTextOpacityChange(value: number): void;
  opacityLinked: boolean;
  onOpacityLinkedChange(linked: boolean): void;
  toolMode: AppState["extractToolMode"];
  onToolModeChange?(mode: AppState["extractToolMode"]): void;
  toolsAvailable?: boolean;
}

const stop = (e: SyntheticEvent) => e.stopPropagation();

const NO_ROWS: readonly PageItem[] = [];

function SmallButton(props: { title: string; onClick(): void; children: ReactNode; active?: boolean; danger?: boolean }) {
  return (
    <button
      type="button"
      title={props.title}
      aria-label={props.title}
      onClick={props.onClick}
      className={`flex h-6 min-w-6 items-center justify-center gap-1 rounded px-1 text-xs ${
        props.active
          ? "bg-cyan-500/30 text-cyan-100"
          : props.danger
            ? "text-red-300 hover:bg-red-500/25"
            : "text-slate-200 hover:bg-white/10"
      }`}
    >
      {props.children}
    </button>
  );
}

/** A field that applies its text at every change and shows the shared value while not typed in. */
function LiveField(props: { shared: number | null; title: string; width: string; onText(text: string): void; onStart?(): void }) {
  const [draft, setDraft] = useState<string | null>(null);
  return (
    <input
      type="text"
      inputMode="numeric"
      aria-label={props.title}
      title={props.title}
      placeholder="—"
      value={draft ?? (props.shared === null ? "" : String(props.shared))}
      onFocus={() => {
        props.onStart?.();
        setDraft(props.shared === null ? "" : String(props.shared));
      }}
      onChange={(e) => {
        setDraft(e.target.value);
        props.onText(e.target.value);
      }}
      onBlur={() => setDraft(null)}
      onKeyDown={(e) => {
        if (e.key === "Enter" || e.key === "Escape") e.currentTarget.blur();
      }}
      className={`${props.width} rounded bg-black/40 px-1 text-center text-xs text-slate-100 outline-none focus:ring-1 focus:ring-cyan-400`}
    />
  );
}

interface RowProps {
  item: PageItem;
  position: number;
  onClick(id: string, mods: RowModifiers): void;
  onDoubleClick(id: string): void;
  onFont(id: string, delta: number): void;
  onEye(id: string): void;
}

/** A row redraws only for what it shows: position and size changes of its box pass it by. */
function sameRow(a: RowProps, b: RowProps): boolean {
  const x = a.item;
  const y = b.item;
  return (
    a.position === b.position &&
    a.onClick === b.onClick &&
    a.onDoubleClick === b.onDoubleClick &&
    a.onFont === b.onFont &&
    a.onEye === b.onEye &&
    x.id === y.id &&
    x.text === y.text &&
    x.translated === y.translated &&
    x.original === y.original &&
    x.fontSize === y.fontSize &&
    x.visible === y.visible &&
    x.selected === y.selected
  );
}

const ItemRow = memo(function ItemRow({ item, position, onClick, onDoubleClick, onFont, onEye }: RowProps) {
  const tx = useTx();
  const original = rowOriginal(item);
  const text = rowText(item);
  const look = item.selected
    ? "border-cyan-400/70 bg-cyan-500/20 text-cyan-50"
    : item.visible
      ? "border-violet-400/30 bg-violet-500/10 text-slate-100"
      : "border-white/5 bg-white/[0.02] text-slate-500";
  return (
    <li
      data-row-id={item.id}
      data-selected={item.selected ? "true" : undefined}
      title={listTexts.rowTip(tx)}
      className={`flex cursor-pointer select-none items-start gap-2 rounded border px-2 py-1 ${look}`}
      onClick={(e) => onClick(item.id, { shift: e.shiftKey, ctrl: e.ctrlKey || e.metaKey })}
      onDoubleClick={() => onDoubleClick(item.id)}
    >
      <span className="mt-0.5 shrink-0 text-[10px] text-slate-400">#{position}</span>
      <span className="min-w-0 flex-1">
        {original !== null && (
          <span data-row-original="" className="block truncate text-[10px] text-slate-400" title={original}>
            {original}
          </span>
        )}
        <span data-row-text="" className="block whitespace-pre-wrap break-words text-xs">
          {text ?? listTexts.emptyItem(tx)}
        </span>
      </span>
      <span className="flex shrink-0 items-center" onClick={stop} onDoubleClick={stop} title={listTexts.fontShared(tx, item.fontSize)}>
        <SmallButton title={listTexts.rowFontDown(tx)} onClick={() => onFont(item.id, -1)}>
          <Minus size={11} />
        </SmallButton>
        <span data-row-font="" className="w-5 text-center text-[10px]">
          {item.fontSize}
        </span>
        <SmallButton title={listTexts.rowFontUp(tx)} onClick={() => onFont(item.id, 1)}>
          <Plus size={11} />
        </SmallButton>
      </span>
      <span className="shrink-0" onClick={stop} onDoubleClick={stop}>
        <SmallButton title={item.visible ? listTexts.eyeHide(tx) : listTexts.eyeShow(tx)} onClick={() => onEye(item.id)}>
          {item.visible ? <Eye size={13} /> : <EyeOff size={13} />}
        </SmallButton>
      </span>
    </li>
  );
}, sameRow);

function OpacityRow(props: { label: string; value: number; onChange(value: number): void }) {
  return (
    <div className="flex items-center gap-2 text-xs text-slate-300">
      <span className="w-12 shrink-0">{props.label}</span>
      <input
        type="range"
        min={0}
        max={1}
        step={0.05}
        value={props.value}
        aria-label={props.label}
        onChange={(e) => props.onChange(Number(e.target.value))}
        className="min-w-0 flex-1 accent-cyan-400"
      />
      <EditableNumber
        value={Math.round(props.value * 100)}
        min={0}
        max={100}
        step={5}
        unit="%"
        onChange={(percent) => props.onChange(percent / 100)}
        className="w-10 cursor-text text-right"
      />
    </div>
  );
}

type Bulk = (update: (current: PageItem[]) => PageItem[]) => void;

interface HeaderProps extends Omit<ExtractListProps, "items" | "onItemsChange" | "onItemDoubleClick">, SelectionSummary {
  total: number;
  bulk: Bulk;
  /** The selected boxes now, read when typing in the width field begins. */
  selectedRects(): ReadonlyMap<string, BoxRect>;
}

/**
 * The list's head: its count, the opacities, the tools and the bulk bar. It takes the selection's
 * summary, not the items, so that typing into a box passes it by.
 */
const ListHeader = memo(function ListHeader(props: HeaderProps) {
  const { bulk, count, total, toolMode, onToolModeChange, toolsAvailable = false } = props;
  const tx = useTx();
  /** The selected boxes as they were when typing in the width field began. */
  const widthBase = useRef<ReadonlyMap<string, BoxRect>>(new Map());
  return (
    <header className="shrink-0 space-y-1.5 border-b border-white/10 p-2">
      <div className="flex items-center gap-2">
        <h3 className="text-sm font-semibold text-slate-100">
          {listTexts.heading(tx)} <span data-item-count="" className="text-xs font-normal text-slate-400">{total}</span>
        </h3>
        <span className="flex-1 truncate text-[10px] text-slate-500">{listTexts.hint(tx)}</span>
        <SmallButton title={listTexts.selectAllTip(tx, total)} onClick={() => bulk(toggleSelectAll)} active={props.allSelected}>
          {listTexts.selectAll(tx)}
        </SmallButton>
      </div>
      <div className="flex items-center gap-2">
        <div className="min-w-0 flex-1 space-y-1">
          <OpacityRow label={listTexts.boxRow(tx)} value={props.boxOpacity} onChange={props.onBoxOpacityChange} />
          <OpacityRow label={listTexts.textRow(tx)} value={props.textOpacity} onChange={props.onTextOpacityChange} />
        </div>
        <SmallButton
          title={props.opacityLinked ? listTexts.linkedTip(tx) : listTexts.unlinkedTip(tx)}
          onClick={() => props.onOpacityLinkedChange(!props.opacityLinked)}
          active={props.opacityLinked}
        >
          {props.opacityLinked ? <Link2 size={12} /> : <Unlink2 size={12} />}
          {props.opacityLinked ? listTexts.linked(tx) : listTexts.unlinked(tx)}
        </SmallButton>
      </div>
      {toolsAvailable && onToolModeChange && (
        <div className="flex items-center gap-2 text-xs text-slate-300">
          <span className="w-12 shrink-0">{listTexts.tools(tx)}</span>
          <SmallButton
            title={listTexts.boxToolTip(tx)}
            onClick={() => onToolModeChange(toolMode === "box" ? "none" : "box")}
            active={toolMode === "box"}
          >
            <SquarePlus size={13} />
            {listTexts.boxTool(tx)}
          </SmallButton>
          {toolMode !== "none" && (
            <SmallButton title={listTexts.toolExit(tx)} onClick={() => onToolModeChange("none")}>
              <X size={12} />
            </SmallButton>
          )}
        </div>
      )}
      {/* The bar keeps its room while nothing is selected: rows that moved down as a first click
          selects would take the second click of a double-click elsewhere. */}
      <div
        data-bulk-bar=""
        aria-hidden={count === 0}
        className={`flex flex-wrap items-center gap-1 rounded bg-cyan-500/10 px-1 py-1 text-xs text-cyan-100 ${
          count === 0 ? "invisible" : ""
        }`}
      >
        <span className="mr-1">{listTexts.selected(tx, count)}</span>
        <SmallButton title={listTexts.fontDown(tx)} onClick={() => bulk((l) => shiftFont(l, -1))}>
          <Minus size={11} />
        </SmallButton>
        <LiveField
          shared={props.sharedFontSize}
          title={props.sharedFontSize === null ? listTexts.fontMixed(tx) : listTexts.fontShared(tx, props.sharedFontSize)}
          width="w-9"
          onText={(text) => bulk((l) => fontFromText(l, text))}
        />
        <SmallButton title={listTexts.fontUp(tx)} onClick={() => bulk((l) => shiftFont(l, 1))}>
          <Plus size={11} />
        </SmallButton>
        <SmallButton
          title={props.allVisible ? listTexts.hideAll(tx) : listTexts.showAll(tx)}
          onClick={() => bulk(toggleSelectedVisibility)}
        >
          {props.allVisible ? <EyeOff size={12} /> : <Eye size={12} />}
        </SmallButton>
        <SmallButton title={listTexts.boxDown(tx)} onClick={() => bulk((l) => growBoxes(l, -1))}>
          <Minus size={11} />□
        </SmallButton>
        <LiveField
          shared={props.sharedWidth}
          title={props.sharedWidth === null ? listTexts.widthMixed(tx) : listTexts.widthShared(tx, props.sharedWidth)}
          width="w-12"
          onStart={() => {
            widthBase.current = props.selectedRects();
          }}
          onText={(text) => bulk((l) => widthFromText(l, text, widthBase.current))}
        />
        <SmallButton title={listTexts.boxUp(tx)} onClick={() => bulk((l) => growBoxes(l, 1))}>
          <Plus size={11} />□
        </SmallButton>
        <SmallButton title={listTexts.deleteAll(tx)} onClick={() => bulk(withoutSelected)} danger>
          <Trash2 size={12} />
        </SmallButton>
        <SmallButton title={listTexts.deselect(tx)} onClick={() => bulk(deselectAll)}>
          <X size={12} />
        </SmallButton>
      </div>
    </header>
  );
});

/** The rows; each redraws only for what it shows (see sameRow). */
const ItemRows = memo(function ItemRows(props: {
  items: readonly PageItem[];
  onClick(id: string, mods: RowModifiers): void;
  onDoubleClick(id: string): void;
  onFont(id: string, delta: number): void;
  onEye(id: string): void;
}) {
  return props.items.map((item, index) => (
    <ItemRow
      key={item.id}
      item={item}
      position={index + 1}
      onClick={props.onClick}
      onDoubleClick={props.onDoubleClick}
      onFont={props.onFont}
      onEye={props.onEye}
    />
  ));
});

export function ExtractList(props: ExtractListProps) {
  const { items, onItemsChange, onItemDoubleClick, ...shown } = props;
  const anchor = useRef<string | null>(null);
  const rowsRef = useRef<HTMLOListElement>(null);
  const summary = summarise(items);
  // The rows follow the items a moment later than the boxes: a keystroke in a box draws the box
  // at once and the list's rows in a render of their own after it; a list that comes with a
  // page's run draws its rows once the run's boxes are on the page.
  const rowItems = useDeferredValue(items, NO_ROWS);

  // Row actions keep their identity so that rows are redrawn only for what they show.
  const change = useRef(onItemsChange);
  change.current = onItemsChange;
  const doubleClick = useRef(onItemDoubleClick);
  doubleClick.current = onItemDoubleClick;
  const latestItems = useRef(items);
  latestItems.current = items;
  const onRowClick = useCallback((id: string, mods: RowModifiers) => {
    change.current((current) => {
      const outcome = clickRow(current, id, mods, anchor.current);
      anchor.current = outcome.anchor;
      return outcome.items;
    });
  }, []);
  const onRowDoubleClick = useCallback((id: string) => doubleClick.current(id), []);
  const onRowFont = useCallback((id: string, delta: number) => change.current((current) => shiftItemFont(current, id, delta)), []);
  const onRowEye = useCallback((id: string) => change.current((current) => toggleItemVisibility(current, id)), []);
  const bulk = useCallback<Bulk>((update) => change.current(update), []);
  const selectedRects = useCallback(
    () => new Map(latestItems.current.filter((e) => e.selected).map((e) => [e.id, { x: e.x, y: e.y, w: e.w, h: e.h }])),
    [],
  );

  // The first selected row is scrolled into view whenever it becomes another item.
  const shownFirst = useRef<string | null>(null);
  // A row not drawn yet (the rows follow a moment later) is scrolled to once it is.
  useEffect(() => {
    const first = summary.firstSelectedId;
    if (first === shownFirst.current) return;
    if (first === null) {
      shownFirst.current = null;
      return;
    }
    const row = rowsRef.current?.querySelector(`[data-row-id="${CSS.escape(first)}"]`);
    if (!row) return;
    shownFirst.current = first;
    row.scrollIntoView({ behavior: "smooth", block: "nearest" });
  }, [summary.firstSelectedId, rowItems]);

  return (
    <section data-extract-list="" className="flex max-h-[42vh] flex-col overflow-hidden rounded-lg border border-white/10 bg-slate-900/60">
      <ListHeader {...shown} {...summary} total={items.length} bulk={bulk} selectedRects={selectedRects} />
      <ol ref={rowsRef} data-rows="" className="min-h-0 flex-1 space-y-1 overflow-y-auto p-2">
        <ItemRows items={rowItems} onClick={onRowClick} onDoubleClick={onRowDoubleClick} onFont={onRowFont} onEye={onRowEye} />
      </ol>
    </section>
  );
}
