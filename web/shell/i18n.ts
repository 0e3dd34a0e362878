// Language codes and the lookups over the dictionaries. No React, no DOM.
import { EN, JP, KO, type Dict } from "./dictionaries";

export { EN, JP, KO };
export type { Dict, DictKey } from "./dictionaries";

export type LangCode = "KO" | "EN" | "JP";
export const LANG_CODES: readonly LangCode[] = ["KO", "EN", "JP"];

export function isLangCode(value: unknown): value is LangCode {
  return value === "KO" || value === "EN" || value === "JP";
}

export const DICTS: Readonly<Record<LangCode, Dict>> = { KO, EN, JP };

export type TFunction = (key: string) => string;
export type TxFunction = (ko: string, en: string, jp?: string) => string;

/** The lookup for one language: the key's text in that dictionary, else the key itself. */
export function makeT(lang: string): TFunction {
  const dict: Readonly<Record<string, string>> | undefined = isLangCode(lang) ? DICTS[lang] : undefined;
  return (key) => (dict !== undefined && Object.hasOwn(dict, key) ? (dict[key] as string) : key);
}

/** Picks one text of a (Korean, English, Japanese) triple; Japanese falls back to English. */
export function localize(lang: string, ko: string, en: string, jp?: string): string {
  if (lang === "EN") return en;
  if (lang === "JP") return jp ?? en;
  return ko;
}

/** `localize` bound to one language: the picker that text builders and components call. */
export function txFor(lang: string): TxFunction {
  return (ko, en, jp) => localize(lang, ko, en, jp);
}
