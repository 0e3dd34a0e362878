// How the language settings are kept in local storage. No React, no DOM: the storage is passed in
// (the page's localStorage by default) so the rules can be checked anywhere.
import { isLangCode, type LangCode } from "./i18n";
import { pageStorage, readStored, writeStored, type KeyValueStorage } from "./pageStorage";

export const UI_LANG_KEY = "qorvel_ui_lang";
export const LANG_KEY = "qorvel_lang";
export const SYNC_APP_LANG_KEY = "qorvel_sync_app_lang";
export const CAPTURE_PATH_KEY = "qorvel_capture_path";

/** The stored UI language when it is exactly one of the three codes, else "KO". */
export function getInitialUiLang(storage: KeyValueStorage | undefined = pageStorage()): LangCode {
  const stored = readStored(storage, UI_LANG_KEY);
  return isLangCode(stored) ? stored : "KO";
}

/** The stored translation target language, or null when none of the three codes is stored. */
export function readStoredLang(storage: KeyValueStorage | undefined = pageStorage()): LangCode | null {
  const stored = readStored(storage, LANG_KEY);
  return isLangCode(stored) ? stored : null;
}

/** The sync is on when nothing is stored; any stored text other than "true" turns it off. */
export function readSyncAppLang(storage: KeyValueStorage | undefined = pageStorage()): boolean {
  const stored = readStored(storage, SYNC_APP_LANG_KEY);
  return stored === null || stored === "true";
}

export function storeUiLang(code: LangCode, storage: KeyValueStorage | undefined = pageStorage()): void {
  writeStored(storage, UI_LANG_KEY, code);
}

export function storeLang(code: LangCode, storage: KeyValueStorage | undefined = pageStorage()): void {
  writeStored(storage, LANG_KEY, code);
}

export function storeSyncAppLang(on: boolean, storage: KeyValueStorage | undefined = pageStorage()): void {
  writeStored(storage, SYNC_APP_LANG_KEY, on ? "true" : "false");
}

/** The folder for captures kept from an earlier run; empty means the default folder. */
export function readCapturePath(storage: KeyValueStorage | undefined = pageStorage()): string {
  return readStored(storage, CAPTURE_PATH_KEY) ?? "";
}

export function storeCapturePath(path: string, storage: KeyValueStorage | undefined = pageStorage()): void {
  writeStored(storage, CAPTURE_PATH_KEY, path);
}
