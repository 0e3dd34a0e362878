import { describe, expect, it } from "vitest";
import { memoryStorage } from "../../testing/memoryStorage";
import { keyAction, type KeyContext, type KeyPress } from "./keyRules";
import {
  BOX_OPACITY_KEY,
  OPACITY_LINKED_KEY,
  readOpacitySettings,
  storeOpacitySettings,
  TEXT_OPACITY_KEY,
  withOpacity,
} from "./opacity";

describe("stored opacities", () => {
  it.each<[Record<string, string>, { boxOpacity: number; textOpacity: number; opacityLinked: boolean }]>([
    [{}, { boxOpacity: 0.92, textOpacity: 1, opacityLinked: true }],
    [{ [BOX_OPACITY_KEY]: "0.5", [TEXT_OPACITY_KEY]: "0", [OPACITY_LINKED_KEY]: "false" }, { boxOpacity: 0.5, textOpacity: 0, opacityLinked: false }],
    [{ [BOX_OPACITY_KEY]: "abc", [TEXT_OPACITY_KEY]: "", [OPACITY_LINKED_KEY]: "no" }, { boxOpacity: 0.92, textOpacity: 1, opacityLinked: true }],
    [{ [BOX_OPACITY_KEY]: "1.5", [TEXT_OPACITY_KEY]: "-0.1" }, { boxOpacity: 0.92, textOpacity: 1, opacityLinked: true }],
    [{ [BOX_OPACITY_KEY]: "NaN", [TEXT_OPACITY_KEY]: "Infinity", [OPACITY_LINKED_KEY]: "true" }, { boxOpacity: 0.92, textOpacity: 1, opacityLinked: true }],
  ])("reads %o", (stored, expected) => {
    expect(readOpacitySettings(memoryStorage(stored))).toEqual(expected);
  });

  it("stores what changed as texts and reads it back", () => {
    const storage = memoryStorage();
    const before = readOpacitySettings(storage);
    const next = { boxOpacity: 0.35, textOpacity: 1, opacityLinked: false };
    storeOpacitySettings(next, before, storage);
    expect(Object.fromEntries(storage.data)).toEqual({ [BOX_OPACITY_KEY]: "0.35", [OPACITY_LINKED_KEY]: "false" });
    expect(readOpacitySettings(storage)).toEqual(next);
  });

  it("moves both while linked; linking copies nothing until the next change", () => {
    const linked = { boxOpacity: 0.92, textOpacity: 1, opacityLinked: true };
    expect(withOpacity(linked, "box", 0.5)).toEqual({ ...linked, boxOpacity: 0.5, textOpacity: 0.5 });
    const unlinked = { ...withOpacity(linked, "box", 0.5), opacityLinked: false };
    expect(withOpacity(unlinked, "text", 0.2)).toEqual({ boxOpacity: 0.5, textOpacity: 0.2, opacityLinked: false });
    const relinked = { boxOpacity: 0.3, textOpacity: 0.8, opacityLinked: true };
    expect(withOpacity(relinked, "text", 0.6)).toEqual({ ...relinked, boxOpacity: 0.6, textOpacity: 0.6 });
    expect(withOpacity(linked, "box", 7).boxOpacity).toBe(1);
    expect(withOpacity(linked, "box", Number.NaN)).toBe(linked);
  });
});

describe("window keys", () => {
  const press = (key: string, over: Partial<KeyPress> = {}): KeyPress => ({
    key,
    ctrlKey: false,
    metaKey: false,
    shiftKey: false,
    altKey: false,
    inField: false,
    ...over,
  });
  const page: KeyContext = { hasCurrentPage: true, hasSelection: false, dialogOpen: false, partialRetranslate: false, translating: false };
  const selection = { ...page, hasSelection: true };

  it.each<[string, KeyPress, KeyContext, ReturnType<typeof keyAction>]>([
    ["Delete with a selection", press("Delete"), selection, "deleteSelected"],
    ["Backspace with a selection", press("Backspace"), selection, "deleteSelected"],
    ["Delete without a selection", press("Delete"), page, "deletePage"],
    ["Backspace without a selection", press("Backspace"), page, null],
    ["Delete without a page", press("Delete"), { ...page, hasCurrentPage: false }, null],
    ["Delete with a dialog open", press("Delete"), { ...page, dialogOpen: true }, null],
    ["Delete during a translation", press("Delete"), { ...page, translating: true }, null],
    ["Delete in partial re-translation", press("Delete"), { ...page, partialRetranslate: true }, null],
    ["Delete with a selection during a translation", press("Delete"), { ...selection, translating: true }, "deleteSelected"],
    ["Escape with a selection", press("Escape"), selection, "deselect"],
    ["Escape without one", press("Escape"), page, null],
    ["Ctrl+Z", press("z", { ctrlKey: true }), page, "undo"],
    ["Cmd+Z capital", press("Z", { metaKey: true }), page, "undo"],
    ["Ctrl+Shift+Z", press("Z", { ctrlKey: true, shiftKey: true }), page, null],
    ["plain z", press("z"), page, null],
    ["Delete in a text field", press("Delete", { inField: true }), selection, null],
    ["Ctrl+Z in a text field", press("z", { ctrlKey: true, inField: true }), page, null],
  ])("%s", (_, key, ctx, expected) => {
    expect(keyAction(key, ctx)).toBe(expected);
  });
});
