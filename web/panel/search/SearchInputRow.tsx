import { Send, X } from "lucide-react";
import { useI18n } from "../../shell/I18nContext";
import { searchText, type SearchSubType } from "./searchTexts";

export interface SearchInputRowProps {
  value: string;
  onChange(value: string): void;
  onSubmit(): void;
  onCancel(): void;
  busy: boolean;
  pending: boolean;
  subType: SearchSubType;
}

/** The question's text area and its send button, which is the cancel button while a request runs. */
export function SearchInputRow(props: SearchInputRowProps) {
  const { uiLang } = useI18n();
  const blank = props.value.trim() === "";
  return (
    <div className="flex shrink-0 items-end gap-2 border-t border-white/[0.06] px-3 py-2">
      <textarea
        data-testid="search-input"
        rows={2}
        value={props.value}
        disabled={props.busy}
        placeholder={searchText(uiLang, props.subType === "advanced" ? "placeholderAdvanced" : "placeholderNormal")}
        onChange={(e) => props.onChange(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
            e.preventDefault();
            props.onSubmit();
          }
        }}
        className="min-w-0 flex-1 resize-none rounded-md border border-white/10 bg-white/[0.04] px-2 py-1.5 font-mono text-[12px] text-white outline-none placeholder:text-white/30 disabled:opacity-50"
      />
      {props.pending ? (
        <button
          type="button"
          data-testid="search-cancel"
          title={searchText(uiLang, "cancel")}
          aria-label={searchText(uiLang, "cancel")}
          onClick={props.onCancel}
          className="flex h-9 w-9 shrink-0 items-center justify-center rounded-md text-white"
          style={{ background: "rgba(248,113,113,0.85)" }}
        >
          <X size={16} />
        </button>
      ) : (
        <button
          type="button"
          data-testid="search-send"
          title={searchText(uiLang, "send")}
          aria-label={searchText(uiLang, "send")}
          disabled={blank || props.busy}
          onClick={props.onSubmit}
          className="flex h-9 w-9 shrink-0 items-center justify-center rounded-md text-black disabled:opacity-30"
          style={{ background: "rgba(0,212,255,0.85)" }}
        >
          <Send size={16} />
        </button>
      )}
    </div>
  );
}
