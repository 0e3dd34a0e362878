import { beforeEach, describe, expect, it } from "vitest";
import { setTransport } from "../../shell/bridge";
import { createAppStore, type AppStore } from "../../shell/store";
import { FakeTransport } from "../../testing/fakeTransport";
import type { PageItem } from "../model/records";

let clock = 0;
let store: AppStore;

function item(id: string, extra: Partial<PageItem> = {}): PageItem {
  return { id, x: 0, y: 0, w: 10, h: 10, original: "", translated: "", text: id, visible: true, fontSize: 12, selected: false, ...extra };
}

function ids(pageId?: string): string[] {
  const s = store.getState();
  return (s.pageItemsMap[pageId ?? s.currentPageId!] ?? []).map((i) => i.id);
}

beforeEach(() => {
  setTransport(new FakeTransport());
  clock = 10_000;
  store = createAppStore({ now: () => clock });
  store.getState().handleImageLoaded("data:image/png;base64,AA", 10, 10);
  store.getState().handleImageLoaded("data:image/png;base64,AB", 10, 10);
});

describe("the items of a page", () => {
  it("change through setItems with the store's clock, and undo back", () => {
    const { setItems } = store.getState();
    setItems([item("a")]);
    clock += 300;
    setItems((list) => [...list, item("b")]); // merged with the first push
    clock += 300;
    setItems((list) => list.map((i) => ({ ...i, selected: true }))); // 600 ms after the push
    expect(store.getState().undoItems()).toBe(true);
    expect(store.getState().pageItemsMap[store.getState().currentPageId!]!.every((i) => !i.selected)).toBe(true);
    expect(ids()).toEqual(["a", "b"]);
    expect(store.getState().undoItems()).toBe(true);
    expect(ids()).toEqual([]);
    expect(store.getState().undoItems()).toBe(false);
  });

  it("ignore an update that gives the same list, and pages that are not there", () => {
    store.getState().setItems((list) => list);
    store.getState().setItems([item("x")], "page-gone");
    expect(store.getState().itemHistory.stacks).toEqual({});
    expect(store.getState().pageItemsMap).toEqual({});
  });

  it("keep a history per page across page turns, and drop it with the page", () => {
    const [pageA, pageB] = store.getState().pages.map((p) => p.id);
    store.getState().setCurrentPageId(pageA!);
    store.getState().setItems([item("a1")]);
    store.getState().setCurrentPageId(pageB!);
    store.getState().setItems([item("b1")]);
    store.getState().setCurrentPageId(pageA!);
    expect(store.getState().undoItems()).toBe(true);
    expect(ids(pageA)).toEqual([]);
    expect(ids(pageB)).toEqual(["b1"]);
    store.getState().handleDeletePage(pageB!);
    expect(store.getState().itemHistory.stacks[pageB!]).toBeUndefined();
  });

  it("reset empties the current page undoably, shows hidden boxes and ends partial re-translation", () => {
    store.getState().setItems([item("a")]);
    clock += 600;
    store.setState({ boxesHidden: true });
    store.getState().enterPartialRetranslateMode();
    store.getState().addRetranslateArea({ x: 0, y: 0, w: 5, h: 5 });
    store.getState().handleItemsReset();
    expect(store.getState()).toMatchObject({ boxesHidden: false, partialRetranslateMode: false, retranslateAreas: [] });
    expect(ids()).toEqual([]);
    expect(store.getState().undoItems()).toBe(true);
    expect(ids()).toEqual(["a"]);
  });
});
