import { afterEach, describe, expect, it, vi } from "vitest";
import { createAppStore } from "../../shell/store";
import { memoryStorage } from "../../testing/memoryStorage";
import { SHOW_SHAPE_TOOLBAR_KEY, SHOW_SIDEBAR_KEY } from "./viewerSlice";

function start(entries: Record<string, string> = {}) {
  const storage = memoryStorage(entries);
  vi.stubGlobal("localStorage", storage);
  return { store: createAppStore(), storage };
}

afterEach(() => vi.unstubAllGlobals());

describe("viewer state", () => {
  it.each([
    ["absent", {}, true],
    ["\"false\"", { [SHOW_SIDEBAR_KEY]: "false", [SHOW_SHAPE_TOOLBAR_KEY]: "false" }, false],
    ["\"true\"", { [SHOW_SIDEBAR_KEY]: "true", [SHOW_SHAPE_TOOLBAR_KEY]: "true" }, true],
    ["anything else", { [SHOW_SIDEBAR_KEY]: "0", [SHOW_SHAPE_TOOLBAR_KEY]: "no" }, true],
  ])("reads the stored switches when %s", (_, entries, on) => {
    const { store } = start(entries);
    expect(store.getState().showSidebar).toBe(on);
    expect(store.getState().showShapeToolbar).toBe(on);
  });

  it("writes the switches as \"true\" and \"false\" on every change", () => {
    const { store, storage } = start();
    store.getState().toggleSidebar();
    store.getState().setShowShapeToolbar(false);
    expect([storage.data.get(SHOW_SIDEBAR_KEY), storage.data.get(SHOW_SHAPE_TOOLBAR_KEY)]).toEqual(["false", "false"]);
    store.getState().toggleSidebar();
    store.getState().setShowShapeToolbar(true);
    expect([storage.data.get(SHOW_SIDEBAR_KEY), storage.data.get(SHOW_SHAPE_TOOLBAR_KEY)]).toEqual(["true", "true"]);
  });

  it("starts at zoom 1 and clamps every change", () => {
    const { store } = start();
    expect(store.getState().zoom).toBe(1);
    for (const [asked, kept] of [[9, 4], [0.1, 0.25], [1.5, 1.5], [Number.NaN, 1.5]] as const) {
      store.getState().setZoom(asked);
      expect(store.getState().zoom).toBe(kept);
    }
  });
});
