// The page's key-value storage (its local storage), as every kept setting reads and writes it. The
// readers of the settings take the storage as an argument, the page's own by default, so their
// rules can be checked with any storage. A storage that is missing or refuses reads as empty and
// keeps nothing: the setting then lasts as long as the page.
export type KeyValueStorage = Pick<Storage, "getItem" | "setItem">;

export function pageStorage(): KeyValueStorage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined; // storage can be refused outright (e.g. blocked by the engine)
  }
}

/** The text kept under key, or null when there is none or the storage refuses. */
export function readStored(storage: KeyValueStorage | undefined, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Keeps value under key; a full or refused storage keeps nothing. */
export function writeStored(storage: KeyValueStorage | undefined, key: string, value: string): void {
  try {
    storage?.setItem(key, value);
  } catch {
    // kept for this page only
  }
}
