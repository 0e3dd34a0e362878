// The message log's own texts. No React, no DOM.
import { localize, type LangCode } from "../../shell/i18n";

export const logTexts = (lang: LangCode) => ({
  working: localize(lang, "작업 중…", "Working...", "作業中…"),
  sources: (n: number) => localize(lang, `출처 (${n})`, `Sources (${n})`, `出典 (${n})`),
  queries: localize(lang, "🔍 검색어: ", "🔍 Queries: ", "🔍 検索語: "),
  logs: (n: number) => localize(lang, `로그 (${n})`, `Logs (${n})`, `ログ (${n})`),
});
