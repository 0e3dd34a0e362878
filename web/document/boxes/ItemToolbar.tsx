// The small bar over the only selected box: font size, edit, hide and delete.
import { EyeOff, Minus, Pencil, Plus, Trash2 } from "lucide-react";
import type { ReactNode, Ref, SyntheticEvent } from "react";
import { translate } from "./boxPlace";
import { useTx } from "../../shell/I18nContext";
import type { PageItem } from "../model/records";
import { MAX_FONT_SIZE, MIN_FONT_SIZE } from "./listRules";
import type { ItemPatch } from "./patchRules";
import { boxTexts } from "./texts";

const stop = (e: SyntheticEvent) => e.stopPropagation();

function Tool(props: { title: string; onClick(): void; danger?: boolean; children: ReactNode }) {
  return (
    <button
      type="button"
      title={props.title}
      aria-label={props.title}
      className={`flex h-5 w-5 items-center justify-center rounded ${
        props.danger ? "text-red-300 hover:bg-red-500/30" : "text-slate-100 hover:bg-white/15"
      }`}
      onClick={(e) => {
        e.stopPropagation();
        props.onClick();
      }}
    >
      {props.children}
    </button>
  );
}

export function ItemToolbar(props: {
  item: PageItem;
  left: number;
  top: number;
  /** The bar's element, for a drag that moves it without a render. */
  barRef?: Ref<HTMLDivElement>;
  onPatch(patch: ItemPatch): void;
  onDelete(): void;
  onEdit(): void;
}) {
  const tx = useTx();
  const { item } = props;
  return (
    <div
      ref={props.barRef}
      role="toolbar"
      data-item-toolbar={item.id}
      className="flex items-center gap-0.5 rounded-md border border-cyan-400/40 bg-slate-900/95 px-1 py-0.5 shadow-lg"
      style={{
        position: "absolute",
        left: 0,
        top: 0,
        transform: translate(props.left, props.top),
        zIndex: 1002,
        pointerEvents: "auto",
        whiteSpace: "nowrap",
        cursor: "default",
      }}
      onPointerDown={stop}
      onMouseDown={stop}
      onClick={stop}
      onDoubleClick={stop}
    >
      <Tool title={boxTexts.smallerFont(tx)} onClick={() => props.onPatch({ fontSize: Math.max(MIN_FONT_SIZE, item.fontSize - 1) })}>
        <Minus size={14} />
      </Tool>
      <span title={boxTexts.fontSize(tx)} data-font-size="" className="min-w-6 text-center text-xs font-semibold text-slate-100">
        {item.fontSize}
      </span>
      <Tool title={boxTexts.largerFont(tx)} onClick={() => props.onPatch({ fontSize: Math.min(MAX_FONT_SIZE, item.fontSize + 1) })}>
        <Plus size={14} />
      </Tool>
      <span className="mx-0.5 h-4 w-px bg-white/20" />
      <Tool title={boxTexts.edit(tx)} onClick={props.onEdit}>
        <Pencil size={13} />
      </Tool>
      <Tool title={boxTexts.hide(tx)} onClick={() => props.onPatch({ visible: false })}>
        <EyeOff size={14} />
      </Tool>
      <span className="mx-0.5 h-4 w-px bg-white/20" />
      <Tool title={boxTexts.remove(tx)} onClick={props.onDelete} danger>
        <Trash2 size={14} />
      </Tool>
    </div>
  );
}
