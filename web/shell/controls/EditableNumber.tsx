import { useEffect, useRef, useState, type CSSProperties } from "react";
import { useTx } from "../I18nContext";

export interface EditableNumberProps {
  value: number;
  min: number;
  max: number;
  step?: number;
  unit?: string;
  onChange: (value: number) => void;
  title?: string;
  className?: string;
  inputClassName?: string;
  style?: CSSProperties;
}

/** A number shown as text that turns into a number field when clicked. */
export function EditableNumber({
  value,
  min,
  max,
  step = 1,
  unit = "",
  onChange,
  title,
  className,
  inputClassName,
  style,
}: EditableNumberProps) {
  const tx = useTx();
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(String(value));
  const input = useRef<HTMLInputElement>(null);
  // Enter or Escape ends the edit before the field disappears; its blur must not commit again.
  const ended = useRef(false);

  useEffect(() => {
    if (!editing) return;
    input.current?.focus();
    input.current?.select();
  }, [editing]);

  const finish = () => {
    ended.current = true;
    setEditing(false);
  };

  const commit = () => {
    if (ended.current) return;
    const field = input.current;
    const raw = field?.value ?? text;
    const n = field?.validity.badInput ? Number.NaN : raw.trim() === "" ? 0 : Number(raw);
    finish();
    if (!Number.isFinite(n)) return;
    onChange(Math.min(max, Math.max(min, n)));
  };

  const cancel = () => {
    setText(String(value));
    finish();
  };

  if (!editing) {
    return (
      <span
        role="button"
        className={className ?? "cursor-text"}
        style={style}
        title={title ?? tx(`클릭하여 직접 입력 (${min}~${max})`, `Click to enter (${min}-${max})`, `クリックして直接入力 (${min}〜${max})`)}
        onClick={(e) => {
          e.stopPropagation();
          ended.current = false;
          setText(String(value));
          setEditing(true);
        }}
      >
        {value}
        {unit}
      </span>
    );
  }

  return (
    <input
      ref={input}
      type="number"
      min={min}
      max={max}
      step={step}
      value={text}
      className={inputClassName ?? "w-12 rounded bg-black/40 px-1 text-center outline-none"}
      style={style}
      onChange={(e) => setText(e.target.value)}
      onClick={(e) => e.stopPropagation()}
      onMouseDown={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === "Enter") {
          e.preventDefault();
          commit();
        } else if (e.key === "Escape") {
          e.preventDefault();
          cancel();
        }
      }}
      onKeyUp={(e) => e.stopPropagation()}
      onBlur={commit}
    />
  );
}
