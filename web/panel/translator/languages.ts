// The text translator's target languages and its input rules. No React, no DOM.
import type { LangCode } from "../../shell/i18n";

export interface TranslatorLang {
  code: string;
  ko: string;
  en: string;
  jp: string;
  native: string;
}

export const LANGS: readonly TranslatorLang[] = [
  { code: "KO", ko: "한국어", en: "Korean", jp: "韓国語", native: "한국어" },
  { code: "EN", ko: "영어", en: "English", jp: "英語", native: "English" },
  { code: "JP", ko: "일본어", en: "Japanese", jp: "日本語", native: "日本語" },
  { code: "ZH_CN", ko: "중국어(간체)", en: "Chinese (Simp.)", jp: "中国語(簡)", native: "中文(简)" },
  { code: "ZH_TW", ko: "중국어(번체)", en: "Chinese (Trad.)", jp: "中国語(繁)", native: "中文(繁)" },
  { code: "ES", ko: "스페인어", en: "Spanish", jp: "スペイン語", native: "Español" },
  { code: "FR", ko: "프랑스어", en: "French", jp: "フランス語", native: "Français" },
  { code: "DE", ko: "독일어", en: "German", jp: "ドイツ語", native: "Deutsch" },
  { code: "RU", ko: "러시아어", en: "Russian", jp: "ロシア語", native: "Русский" },
  { code: "VI", ko: "베트남어", en: "Vietnamese", jp: "ベトナム語", native: "Tiếng Việt" },
  { code: "AR", ko: "아랍어", en: "Arabic", jp: "アラビア語", native: "العربية" },
  { code: "HI", ko: "힌디어", en: "Hindi", jp: "ヒンディー語", native: "हिन्दी" },
  { code: "PT", ko: "포르투갈어", en: "Portuguese", jp: "ポルトガル語", native: "Português" },
  { code: "IT", ko: "이탈리아어", en: "Italian", jp: "イタリア語", native: "Italiano" },
  { code: "TH", ko: "태국어", en: "Thai", jp: "タイ語", native: "ไทย" },
  { code: "ID", ko: "인도네시아어", en: "Indonesian", jp: "インドネシア語", native: "Bahasa Indonesia" },
];

/** An option of the target list: the name in the UI language and the native name in parentheses. */
export function langOptionLabel(lang: TranslatorLang, uiLang: LangCode): string {
  const name = uiLang === "EN" ? lang.en : uiLang === "JP" ? lang.jp : lang.ko;
  return `${name} (${lang.native})`;
}

/** The input's limit in UTF-16 code units. */
export const SOURCE_LIMIT = 5000;

/** The input as kept: its first 5000 code units. */
export function limitSource(text: string): string {
  return text.length > SOURCE_LIMIT ? text.slice(0, SOURCE_LIMIT) : text;
}

export function isBlank(text: string): boolean {
  return text.trim() === "";
}

export interface TranslatorResultState {
  source: string;
  translated: string;
  truncated: boolean;
  error: string | null;
}

/** The swap: with a result, the result becomes the input and the result, warning and error go; else nothing changes. */
export function swapped<S extends TranslatorResultState>(state: S): S {
  if (state.translated === "") return state;
  return { ...state, source: limitSource(state.translated), translated: "", truncated: false, error: null };
}
