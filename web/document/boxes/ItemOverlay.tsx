// One text box laid over the page: its look, its editing field, its toolbar, its handles and its
// drags. It keeps only what lives while it is shown (editing, the drag); every change of the item
// goes out through the actions it is given. A drag is shown live through the layer (which moves
// the elements of every box it carries along) and becomes one patch when it ends.
import { memo, useCallback, useEffect, useRef, useState, type CSSProperties, type PointerEvent as ReactPointerEvent } from "react";
import { useTx } from "../../shell/I18nContext";
import type { PageItem } from "../model/records";
import { ensureBoxSheet, GLOW_BLUR, GLOW_CLASS, GLOW_SLICE, HANDLE_REACH } from "./boxPaint";
import { boxPlace, toolbarTop, translate, type BoxPart } from "./boxPlace";
import { dragPatch, type BoxRect, type DragKind, type HandleKind, type ItemPatch } from "./patchRules";
import { ItemToolbar } from "./ItemToolbar";
import { HandleFrame } from "./HandleFrame";
import { boxTexts } from "./texts";
import { followPointer } from "../../shell/gesture";
import "./boxes.css";

export interface ItemOverlayProps {
  item: PageItem;
  /** Display pixels per page unit. */
  scale: number;
  /** Place in the page's list: the stacking order. */
  index: number;
  onPatch(id: string, patch: ItemPatch): void;
  /** Shows box `id` (and the group it carries) as `patch` would leave it, changing nothing yet. */
  onDragShow(id: string, patch: ItemPatch): void;
  /** Ends the drag shown by onDragShow: `patch` becomes a change, or nothing changes when null. */
  onDragEnd(id: string, patch: ItemPatch | null): void;
  /** Hands the layer this box's elements (null when one goes). */
  onElement(id: string, part: BoxPart, element: HTMLElement | null): void;
  onDelete(id: string): void;
  onSelect(id: string, additive: boolean): void;
  /**
   * Starts the viewer's additive selection band at the press's window position, reaching as far
   * as the move that travelled, and follows the pointer on.
   */
  onStartBand(clientX: number, clientY: number, pointerId: number, move: PointerEvent): void;
  /** The work panel only extracts (no boxes made by the translation). */
  extractOnly: boolean;
  /** Exactly one box of the page is selected. */
  soleSelected: boolean;
  boxOpacity: number;
  textOpacity: number;
  /** Opens in edit mode (a box just drawn with the box tool). */
  openInEdit: boolean;
}

export const BOX_FONTS = '"Pretendard", "Noto Sans KR", "Noto Sans JP", "Segoe UI", sans-serif';
const CYAN_BORDER = "rgba(0,212,255,0.95)";
/** Pointer travel, in screen pixels, after which a Shift press becomes a selection band. */
const BAND_TRAVEL = 3;
/** Travel, in page units, after which a drag counts as moved rather than as a click. */
const MOVE_TRAVEL = 2;
/** Display sizes below which the glow is the engine's own shadow (its bitmap needs room). */
const GLOW_BITMAP_MIN = 2 * (GLOW_SLICE - GLOW_BLUR);

interface Drag {
  kind: DragKind;
  pointerX: number;
  pointerY: number;
  start: BoxRect;
  moved: boolean;
  shift: boolean;
}

/** The glow reaches its blur outside the box's 2 px border. */
const GLOW_PLACE: CSSProperties = { inset: -(GLOW_BLUR + 2) };
const stop = (e: { stopPropagation(): void }) => e.stopPropagation();

const TEXT_SPAN: CSSProperties = { whiteSpace: "pre-wrap", overflowWrap: "anywhere", width: "100%" };

/** How a box looks when it is not being edited: the box, its text area and its text (null when empty). */
export function boxLook(
  item: PageItem,
  scale: number,
  index: number,
  boxOpacity: number,
  textOpacity: number,
  cssGlow = true,
): { boxStyle: CSSProperties; textStyle: CSSProperties; font: CSSProperties; label: string | null } {
  const fromPdfText = item.pageNum !== undefined;
  const empty = item.text === "";
  const border = item.selected ? `2px solid ${CYAN_BORDER}` : fromPdfText ? "none" : "1px solid rgba(0,0,0,0.08)";
  const font: CSSProperties = { fontSize: `${item.fontSize * scale}px`, lineHeight: 1.1, fontWeight: 600, fontFamily: BOX_FONTS };
  const place = boxPlace(item, scale);
  const boxStyle: CSSProperties = {
    position: "absolute",
    left: 0,
    top: 0,
    transform: translate(place.left, place.top),
    width: `${place.width}px`,
    height: `${place.height}px`,
    boxSizing: "border-box",
    zIndex: item.selected ? 1000 : 10 + index,
    border,
    borderRadius: fromPdfText ? 0 : 2,
    background: `rgba(255,255,255,${empty ? Math.max(0, boxOpacity * 0.7) : boxOpacity})`,
    boxShadow: item.selected && cssGlow ? "0 0 12px rgba(0,212,255,0.3)" : undefined,
    cursor: "move",
    userSelect: "none",
    WebkitUserSelect: "none",
    touchAction: "none",
    pointerEvents: "auto",
  };
  const textStyle: CSSProperties = {
    position: "absolute",
    inset: 0,
    display: "flex",
    alignItems: "center",
    padding: `0 ${fromPdfText ? 2 : 4}px`,
    overflow: "hidden",
    color: `rgba(17,17,17,${textOpacity})`,
    ...font,
  };
  return { boxStyle, textStyle, font, label: empty ? null : item.text };
}

export const ItemOverlay = memo(function ItemOverlay(props: ItemOverlayProps) {
  const { item, scale, index, extractOnly, soleSelected, boxOpacity, textOpacity, openInEdit } = props;
  const tx = useTx();
  const [editing, setEditing] = useState(openInEdit);
  const latest = useRef(props);
  latest.current = props;
  const endPress = useRef<(() => void) | null>(null);
  const pressRef = useRef(press);
  pressRef.current = press;
  const pressHandle = useCallback((e: ReactPointerEvent<Element>, kind: HandleKind) => pressRef.current(e, kind), []);
  const { onElement } = props;
  const id = item.id;
  const boxRef = useCallback((element: HTMLElement | null) => onElement(id, "box", element), [onElement, id]);
  const handlesRef = useCallback((element: HTMLElement | null) => onElement(id, "handles", element), [onElement, id]);
  const toolbarRef = useCallback((element: HTMLElement | null) => onElement(id, "toolbar", element), [onElement, id]);

  useEffect(() => {
    if (openInEdit) setEditing(true);
  }, [openInEdit]);
  // A press still followed when the box leaves the viewer stops being followed.
  useEffect(() => () => endPress.current?.(), []);

  /** Follows the pointer on the whole window from a press until its release, Escape or a lost window. */
  function follow(
    element: Element,
    pointerId: number,
    onMove: (e: PointerEvent) => void,
    onUp: (e: PointerEvent) => void,
    onEscape: (() => void) | null,
    /** The press ends otherwise: a cancelled pointer, a lost window, the box leaving. */
    onLost: (() => void) | null = null,
  ) {
    endPress.current?.();
    endPress.current = followPointer(element, pointerId, {
      move: onMove,
      up: onUp,
      escape: onEscape ?? undefined,
      lost: onLost ?? undefined,
    });
  }

  function press(e: ReactPointerEvent<Element>, kind: DragKind) {
    if (e.button !== 0) return;
    // Ctrl or Cmd with the press pans the viewer; the press goes on to it.
    if (e.ctrlKey || e.metaKey) return;
    e.stopPropagation();
    const { item: at, onSelect, onStartBand } = latest.current;
    const id = at.id;
    const pointerX = e.clientX;
    const pointerY = e.clientY;
    const pointerId = e.pointerId;

    if (kind === "move" && e.shiftKey) {
      // No drag with Shift: travel makes an additive band from the press, a release without it a click.
      let travelled = false;
      follow(
        e.currentTarget,
        e.pointerId,
        (m) => {
          if (travelled) return;
          if (Math.abs(m.clientX - pointerX) > BAND_TRAVEL || Math.abs(m.clientY - pointerY) > BAND_TRAVEL) {
            travelled = true;
            endPress.current?.();
            onStartBand(pointerX, pointerY, pointerId, m);
          }
        },
        () => {
          if (!travelled) onSelect(id, true);
        },
        null,
      );
      return;
    }

    // The drag is shown live and changes the items once, when it ends: by its release, a lost
    // pointer or window, or the box leaving the viewer. Escape after it moved changes nothing:
    // the boxes stand where they stood at the press.
    const drag: Drag = { kind, pointerX, pointerY, start: { x: at.x, y: at.y, w: at.w, h: at.h }, moved: false, shift: e.shiftKey };
    let shown: ItemPatch | null = null;
    follow(
      e.currentTarget,
      e.pointerId,
      (m) => {
        const { scale: s, onDragShow } = latest.current;
        const dx = (m.clientX - drag.pointerX) / s;
        const dy = (m.clientY - drag.pointerY) / s;
        if (Math.abs(dx) > MOVE_TRAVEL || Math.abs(dy) > MOVE_TRAVEL) drag.moved = true;
        shown = dragPatch(drag.kind, drag.start, dx, dy);
        onDragShow(id, shown);
      },
      () => {
        latest.current.onDragEnd(id, shown);
        if (drag.kind === "move" && !drag.moved) latest.current.onSelect(id, drag.shift);
      },
      () => latest.current.onDragEnd(id, drag.moved ? null : shown),
      () => latest.current.onDragEnd(id, shown),
    );
  }

  if (!item.visible) return null;

  const place = boxPlace(item, scale);
  const { left, top, width, height } = place;
  const painted = item.selected && ensureBoxSheet();
  const bitmapGlow = painted && width >= GLOW_BITMAP_MIN && height >= GLOW_BITMAP_MIN;
  const { boxStyle, textStyle, font, label } = boxLook(item, scale, index, boxOpacity, textOpacity, !bitmapGlow);

  const showChrome = item.selected && !editing;

  return (
    <>
      <div
        className="qorvel-box-in"
        ref={boxRef}
        data-item-id={item.id}
        data-selected={item.selected ? "true" : undefined}
        title={boxTexts.tooltip(tx, extractOnly)}
        style={boxStyle}
        onPointerDown={(e) => {
          if (editing) e.stopPropagation();
          else press(e, "move");
        }}
        onClick={stop}
        onDoubleClick={(e) => {
          e.stopPropagation();
          setEditing(true);
        }}
      >
        {bitmapGlow && (
          <div aria-hidden className={GLOW_CLASS} style={GLOW_PLACE} />
        )}
        <BoxText style={textStyle} label={label ?? boxTexts.emptyBox(tx)} />
        {editing && (
          <EditField
            text={item.text}
            selected={item.selected}
            font={font}
            onText={(text) => latest.current.onPatch(item.id, { text })}
            onClose={() => setEditing(false)}
          />
        )}
      </div>
      {showChrome && (
        <HandleFrame
          left={left - HANDLE_REACH}
          top={top - HANDLE_REACH}
          width={width + 2 * HANDLE_REACH}
          height={height + 2 * HANDLE_REACH}
          painted={painted}
          frameRef={handlesRef}
          onPress={pressHandle}
        />
      )}
      {showChrome && soleSelected && (
        <ItemToolbar
          item={item}
          left={left}
          top={toolbarTop(place)}
          barRef={toolbarRef}
          onPatch={(patch) => latest.current.onPatch(item.id, patch)}
          onDelete={() => latest.current.onDelete(item.id)}
          onEdit={() => setEditing(true)}
        />
      )}
    </>
  );
});

/** The box's text; a box that only moves leaves it untouched. */
const BoxText = memo(
  function BoxText(props: { style: CSSProperties; label: string }) {
    return (
      <div style={props.style}>
        <span style={TEXT_SPAN}>{props.label}</span>
      </div>
    );
  },
  (a, b) =>
    a.label === b.label &&
    a.style.fontSize === b.style.fontSize &&
    a.style.color === b.style.color &&
    a.style.padding === b.style.padding,
);

function EditField(props: {
  text: string;
  selected: boolean;
  font: CSSProperties;
  onText(text: string): void;
  onClose(): void;
}) {
  const field = useRef<HTMLTextAreaElement>(null);
  useEffect(() => {
    const element = field.current;
    if (!element) return;
    element.focus();
    element.setSelectionRange(element.value.length, element.value.length);
    // A press elsewhere leaves the field even where that press keeps the focus from moving
    // (a Ctrl press that pans the viewer holds on to it).
    const pressElsewhere = (e: PointerEvent) => {
      if (!(e.target instanceof Node) || !element.contains(e.target)) element.blur();
    };
    window.addEventListener("pointerdown", pressElsewhere, true);
    return () => window.removeEventListener("pointerdown", pressElsewhere, true);
  }, []);
  return (
    <textarea
      ref={field}
      value={props.text}
      spellCheck={false}
      onChange={(e) => props.onText(e.target.value)}
      onBlur={props.onClose}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === "Escape") {
          e.preventDefault();
          props.onClose();
        }
      }}
      onPointerDown={(e) => e.stopPropagation()}
      onMouseDown={(e) => e.stopPropagation()}
      onClick={(e) => e.stopPropagation()}
      onDoubleClick={(e) => e.stopPropagation()}
      style={{
        position: "absolute",
        inset: 0,
        width: "100%",
        height: "100%",
        boxSizing: "border-box",
        margin: 0,
        padding: "2px 4px",
        color: "#111",
        background: "rgba(255,255,255,0.96)",
        border: `2px solid ${props.selected ? CYAN_BORDER : "rgba(167,139,250,0.7)"}`,
        borderRadius: 2,
        resize: "none",
        outline: "none",
        cursor: "text",
        userSelect: "text",
        WebkitUserSelect: "text",
        ...props.font,
      }}
    />
  );
}
