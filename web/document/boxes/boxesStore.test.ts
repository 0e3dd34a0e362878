import { describe, expect, it } from "vitest";
import { createAppStore } from "../../shell/store";
import type { DocPage } from "../model/records";
import { item, selectedIds } from "./testing/items";

const page = (id: string): DocPage => ({ id, fileId: "f", pageNumInFile: 1, source: { kind: "image", dataUrl: "" }, width: 10, height: 10 });

function storeWith(selected: string[]) {
  let now = 1000;
  const store = createAppStore({ now: () => now });
  store.setState({
    pages: [page("p")],
    currentPageId: "p",
    pageItemsMap: { p: ["a", "b", "c"].map((id) => item(id, { selected: selected.includes(id) })) },
  });
  return { store, tick: (ms: number) => (now += ms) };
}

describe("box selection through the store", () => {
  it("deselects a whole group with a plain click on one of it, undoably", () => {
    const { store } = storeWith(["a", "b", "c"]);
    store.getState().handleItemSelect("b", false);
    expect(selectedIds(store.getState().pageItemsMap.p!)).toEqual([]);
    expect(store.getState().undoItems()).toBe(true);
    expect(selectedIds(store.getState().pageItemsMap.p!)).toEqual(["a", "b", "c"]);
  });

  it("adds with an additive click and does nothing for a box that is gone", () => {
    const { store } = storeWith(["a"]);
    store.getState().handleItemSelect("c", true);
    expect(selectedIds(store.getState().pageItemsMap.p!)).toEqual(["a", "c"]);
    const before = store.getState().pageItemsMap.p;
    store.getState().handleItemSelect("gone", false);
    expect(store.getState().pageItemsMap.p).toBe(before);
  });
});

describe("opacities in the store", () => {
  it("moves both while linked and one alone once unlinked", () => {
    const { store } = storeWith([]);
    expect([store.getState().boxOpacity, store.getState().textOpacity, store.getState().opacityLinked]).toEqual([0.92, 1, true]);
    store.getState().setBoxOpacity(0.5);
    expect([store.getState().boxOpacity, store.getState().textOpacity]).toEqual([0.5, 0.5]);
    store.getState().setOpacityLinked(false);
    store.getState().setTextOpacity(1.4);
    expect([store.getState().boxOpacity, store.getState().textOpacity]).toEqual([0.5, 1]);
  });
});
