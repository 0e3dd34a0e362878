import { describe, expect, it } from "vitest";
import {
  getInitialUiLang,
  readStoredLang,
  readSyncAppLang,
  storeSyncAppLang,
} from "./langSettings";
import type { KeyValueStorage } from "./pageStorage";
import { memoryStorage } from "../testing/memoryStorage";

const throwing: KeyValueStorage = {
  getItem: () => {
    throw new Error("denied");
  },
  setItem: () => {
    throw new Error("denied");
  },
};

describe("getInitialUiLang", () => {
  it.each([
    [undefined, "KO"],
    ["KO", "KO"],
    ["EN", "EN"],
    ["JP", "JP"],
    ["jp", "KO"],
    ["en", "KO"],
    [" EN", "KO"],
    ["FR", "KO"],
    ["", "KO"],
  ])("stored %j gives %s", (stored, expected) => {
    const storage = memoryStorage(stored === undefined ? {} : { qorvel_ui_lang: stored });
    expect(getInitialUiLang(storage)).toBe(expected);
  });

  it("gives KO when storage refuses to be read or is missing", () => {
    expect(getInitialUiLang(throwing)).toBe("KO");
    expect(getInitialUiLang(undefined)).toBe("KO");
  });
});

describe("readSyncAppLang", () => {
  it.each([
    [undefined, true],
    ["true", true],
    ["false", false],
    ["TRUE", false],
    ["1", false],
    ["", false],
  ])("stored %j gives %s", (stored, expected) => {
    const storage = memoryStorage(stored === undefined ? {} : { qorvel_sync_app_lang: stored });
    expect(readSyncAppLang(storage)).toBe(expected);
  });

  it("stores the flag as the texts true and false", () => {
    const storage = memoryStorage();
    storeSyncAppLang(false, storage);
    expect(storage.data.get("qorvel_sync_app_lang")).toBe("false");
    storeSyncAppLang(true, storage);
    expect(storage.data.get("qorvel_sync_app_lang")).toBe("true");
    expect(() => storeSyncAppLang(true, throwing)).not.toThrow();
  });
});

describe("readStoredLang", () => {
  it.each([
    [undefined, null],
    ["JP", "JP"],
    ["EN", "EN"],
    ["jp", null],
    ["German", null],
  ])("stored %j gives %j", (stored, expected) => {
    const storage = memoryStorage(stored === undefined ? {} : { qorvel_lang: stored });
    expect(readStoredLang(storage)).toBe(expected);
  });
});
