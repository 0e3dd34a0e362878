import { createContext, useContext, useMemo, type ReactNode } from "react";
import { makeT, txFor, type LangCode, type TFunction, type TxFunction } from "./i18n";

export interface I18nValue {
  uiLang: LangCode;
  setUiLang: (code: LangCode) => void;
  t: TFunction;
}

const DEFAULT_I18N: I18nValue = { uiLang: "KO", setUiLang: () => {}, t: (key) => key };

export const I18nContext = createContext<I18nValue>(DEFAULT_I18N);

/** Supplies the language context; the value is renewed only when `uiLang` changes. */
export function I18nProvider(props: { uiLang: LangCode; setUiLang: (code: LangCode) => void; children?: ReactNode }) {
  const { uiLang, setUiLang, children } = props;
  // setUiLang is the store's action and keeps its identity, so only uiLang renews the value.
  const value = useMemo<I18nValue>(() => ({ uiLang, setUiLang, t: makeT(uiLang) }), [uiLang, setUiLang]);
  return <I18nContext.Provider value={value}>{children}</I18nContext.Provider>;
}

export function useI18n(): I18nValue {
  return useContext(I18nContext);
}

/** The (Korean, English, Japanese) picker bound to the current UI language. */
export function useTx(): TxFunction {
  const { uiLang } = useI18n();
  return useMemo(() => txFor(uiLang), [uiLang]);
}
