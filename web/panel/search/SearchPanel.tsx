import { useI18n } from "../../shell/I18nContext";
import { localize } from "../../shell/i18n";
import { useAppStore } from "../../shell/store";
import { PanelSelect } from "../PanelSelect";
import { regionCountText, searchText, SEARCH_SUBTYPES, type SearchSubType } from "./searchTexts";

/** The search kind, the count of marked regions, the hint and the button that clears the regions. */
export function SearchPanel({ subType, onSubTypeChange }: { subType: SearchSubType; onSubTypeChange(next: SearchSubType): void }) {
  const { uiLang } = useI18n();
  const count = useAppStore((s) => s.regions.length);
  const setRegions = useAppStore((s) => s.setRegions);
  const chosen = SEARCH_SUBTYPES.find((k) => k.id === subType) ?? SEARCH_SUBTYPES[0]!;
  return (
    <div data-testid="search-panel" className="flex shrink-0 flex-col gap-2 px-3 py-2">
      <label className="flex flex-col gap-1">
        <span className="font-mono text-[11px] font-bold text-white/65">{searchText(uiLang, "heading")}</span>
        <PanelSelect
          data-testid="search-subtype"
          value={subType}
          onChange={(e) => onSubTypeChange(e.target.value === "advanced" ? "advanced" : "normal")}
        >
          {SEARCH_SUBTYPES.map((k) => (
            <option key={k.id} value={k.id} className="bg-[#15171c]">
              {localize(uiLang, ...k.label)}
            </option>
          ))}
        </PanelSelect>
        <span data-testid="search-subtype-description" className="text-[10px] opacity-60">
          {localize(uiLang, ...chosen.description)}
        </span>
      </label>
      <div className="flex items-center justify-between font-mono text-[11px] text-white/65">
        <span>{searchText(uiLang, "regions")}</span>
        <span data-testid="region-count" style={{ color: count > 0 ? "rgba(0,212,255,0.9)" : "rgba(255,255,255,0.3)" }}>
          {regionCountText(uiLang, count)}
        </span>
      </div>
      <p className="text-[11px] opacity-50">{searchText(uiLang, "hint")}</p>
      {count > 0 && (
        <button
          type="button"
          data-testid="clear-regions"
          onClick={() => setRegions([])}
          className="w-full rounded-md border border-red-400/60 px-2 py-1 font-mono text-[11px] text-red-300 hover:bg-red-500/10"
        >
          {searchText(uiLang, "clearRegions")}
        </button>
      )}
    </div>
  );
}
