import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { userEvent } from "vitest/browser";
import Konva from "konva";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { setTransport } from "../../shell/bridge";
import { I18nProvider } from "../../shell/I18nContext";
import { AppStoreProvider, createAppStore, type AppState, type AppStore } from "../../shell/store";
import { FakeTransport } from "../../testing/fakeTransport";
import { render, settle, unmountAll } from "../../testing/render";
import { openPdfDocument } from "../load/pdfDocument";
import { renderPagePicture, renderPdfPageToDataUrl } from "../pdf/pdfRender";
import type { PageItem } from "../model/records";
import { dataUrlOf, fileOf, pdfBytes, pngBytes } from "../testing/fixtures";
import { DocumentViewer } from "./DocumentViewer";
import { pictureSerial } from "../pdf/pictureSerial";
import type { RenderPage } from "./usePagePicture";

let store: AppStore;
let clock = 0;
let root: HTMLElement;
const docs: PDFDocumentProxy[] = [];

const s = () => store.getState();
const set = (partial: Partial<AppState>) => act(() => store.setState(partial));
const get = (id: string) => root.querySelector<HTMLElement>(`[data-testid="${id}"]`);
const items = (): PageItem[] => s().pageItemsMap[s().currentPageId ?? ""] ?? [];

async function mount(props: { renderPage?: RenderPage } = {}, size = { w: 800, h: 600 }) {
  root = await render(
    <AppStoreProvider store={store}>
      <I18nProvider uiLang="KO" setUiLang={() => {}}>
        <div style={{ position: "relative", width: size.w, height: size.h }}>
          <DocumentViewer {...props} />
        </div>
      </I18nProvider>
    </AppStoreProvider>,
  );
}

async function stage(): Promise<HTMLElement> {
  await until(() => expect(get("viewer-stage")).not.toBeNull());
  return get("viewer-stage")!;
}

/** An image page of 800 × 600 pixels in an 800 × 600 area: one page unit is one pixel. */
async function imagePage(width = 800, height = 600) {
  const dataUrl = await dataUrlOf(await pngBytes(width, height), "image/png");
  await settle(() => s().handleImageLoaded(dataUrl, width, height, "page.png"));
}

async function pdfPages(count: number): Promise<PDFDocumentProxy> {
  const doc = await openPdfDocument(await pdfBytes(count));
  docs.push(doc);
  return doc;
}

/** Waits for a condition; PDF work is slow on a busy machine. */
const until = <T,>(check: () => T) => vi.waitFor(check, { timeout: 60_000, interval: 20 });


/** The serial of the picture on display (see `pictureSerial`), or null. */
function shownPicture(): string | null {
  return get("page-picture")?.dataset.picture ?? null;
}
const serialOf = (picture: object | undefined) => (picture === undefined ? "none" : String(pictureSerial(picture)));

/** Presses on the stage at page point `from`, moves through `path` and releases, in page units. */
async function drag(from: [number, number], path: [number, number][], mods: PointerEventInit = {}) {
  const { el, init } = await pressAt(from, mods);
  for (const p of path) {
    await act(async () => {
      window.dispatchEvent(new PointerEvent("pointermove", init(p, 1)));
    });
  }
  const end = path[path.length - 1] ?? from;
  await act(async () => {
    window.dispatchEvent(new PointerEvent("pointerup", init(end, 0)));
    // The click that ends the press, as the engine sends it.
    el.dispatchEvent(new MouseEvent("click", init(end, 0)));
  });
}

/** The stage, and the window coordinates and pointer events of page points on it. */
async function onStage(mods: PointerEventInit = {}) {
  const el = await stage();
  const scale = Number(el.dataset.scale);
  const rect = el.getBoundingClientRect();
  const at = ([x, y]: [number, number]) => ({ clientX: rect.left + x * scale, clientY: rect.top + y * scale });
  const init = (p: [number, number], buttons: number): PointerEventInit => ({
    bubbles: true,
    cancelable: true,
    button: 0,
    buttons,
    pointerId: 1,
    isPrimary: true,
    ...at(p),
    ...mods,
  });
  return { el, at, init };
}

/** Presses the stage at page point `from`; gives the stage and the events' make for page points. */
async function pressAt(from: [number, number], mods: PointerEventInit = {}) {
  const { el, init } = await onStage(mods);
  await act(async () => {
    el.dispatchEvent(new PointerEvent("pointerdown", init(from, 1)));
  });
  return { el, init };
}

function box(id: string, x: number, y: number, extra: Partial<PageItem> = {}): PageItem {
  return { id, x, y, w: 50, h: 20, original: "", translated: "", text: id, visible: true, fontSize: 12, selected: false, ...extra };
}

function setPageItems(list: PageItem[]) {
  act(() => s().setItems(list));
}

vi.setConfig({ testTimeout: 90_000 });

// The first PDF of a run starts pdf.js's worker, which takes long on a busy machine.
beforeAll(async () => {
  const doc = await openPdfDocument(await pdfBytes(1));
  await renderPdfPageToDataUrl(doc, 1, 1);
  await doc.destroy();
}, 180_000);

beforeEach(() => {
  setTransport(new FakeTransport());
  localStorage.clear();
  clock = 1_700_000_000_000;
  store = createAppStore({ now: () => clock });
});

afterEach(async () => {
  await unmountAll();
  for (const doc of docs.splice(0)) await doc.destroy();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("shapes in search mode", () => {
  it.each([
    ["rect", [100, 100], [[102, 120], [104, 140]], null],
    ["rect", [100, 100], [[105, 105]], { kind: "rect", x: 100, y: 100, w: 5, h: 5 }],
    ["circle", [300, 200], [[250, 150], [200, 120]], { kind: "circle", x: 200, y: 120, w: 100, h: 80 }],
    ["pen", [50, 60], [], null],
    ["pen", [50, 60], [[51, 60]], { kind: "pen", x: 50, y: 60, w: 1, h: 0, points: [50, 60, 51, 60] }],
  ] as const)("a %s pressed at %o and moved through %o gives %o", async (tool, from, path, stored) => {
    await imagePage();
    await mount();
    set({ mode: "search", drawTool: tool, regions: [] });
    await drag(from as [number, number], path as unknown as [number, number][]);
    const regions = s().regions ?? [];
    if (stored === null) expect(regions).toEqual([]);
    else {
      expect(regions).toHaveLength(1);
      expect(regions[0]).toMatchObject(stored);
      expect(regions[0]!.id).toMatch(/^\d+-[0-9a-z]{6}$/);
      expect(regions[0]!.id.startsWith(`${clock}-`)).toBe(true); // the store's clock
    }
    // The tool stays, so more shapes can follow.
    expect(s().drawTool).toBe(tool);
  });

  it("does nothing on a press with the select tool, and the eraser empties the regions", async () => {
    await imagePage();
    await mount();
    set({ mode: "search", drawTool: "select", regions: [{ id: "1-a", kind: "rect", x: 1, y: 1, w: 9, h: 9 }] });
    await drag([10, 10], [[100, 100]]);
    expect(s().regions).toHaveLength(1);
    await act(async () => root.querySelector<HTMLElement>('[aria-label="모든 도형 지우기"]')!.click());
    expect(s().regions).toEqual([]);
  });

  it("draws shapes over a page whose picture does not decode, with its boxes", async () => {
    await settle(() => s().handleImageLoaded("data:image/png;base64,bm90IGFuIGltYWdl", 400, 300, "broken.png"));
    await mount();
    setPageItems([box("b1", 10, 10)]);
    set({ mode: "search", drawTool: "rect", regions: [] });
    await drag([20, 20], [[80, 90]]);
    expect(s().regions).toHaveLength(1);
    expect(root.querySelector('[data-item-id="b1"]')).not.toBeNull();
  });

  it("lets shapes be drawn over the transparent window in live mode without a page, at scale 1", async () => {
    await mount();
    set({ scanOn: true, mode: "search", drawTool: "rect", regions: [] });
    const el = await stage();
    expect([el.dataset.scale, el.style.width, el.style.height]).toEqual(["1", "800px", "600px"]);
    expect(get("document-viewer")!.style.backgroundColor).toBe("transparent");
    await drag([10, 10], [[60, 70]]);
    expect(s().regions).toMatchObject([{ x: 10, y: 10, w: 50, h: 60 }]);
  });
});

describe("rubber bands", () => {
  it.each([
    [[7, 30], null],
    [[8, 20], 12],
    [[8, 50], 30],
  ] as const)("the box tool dragged %o adds a box of font size %s and switches off", async ([w, h], fontSize) => {
    await imagePage();
    await mount();
    setPageItems([box("old", 300, 300, { selected: true })]);
    set({ mode: "translate", extractToolMode: "box" });
    await drag([100, 100], [[100 + w / 2, 100 + h / 2], [100 + w, 100 + h]]);
    expect(s().extractToolMode).toBe("none");
    if (fontSize === null) {
      expect(items().map((i) => i.id)).toEqual(["old"]);
      return;
    }
    const made = items()[1]!;
    expect(made).toMatchObject({ x: 100, y: 100, w, h, text: "", original: "", visible: true, fontSize, selected: true });
    expect(made.id).toMatch(/^\d+-tool-[0-9a-z]{4}$/);
    expect(made.id.startsWith(`${clock}-tool-`)).toBe(true); // the store's clock
    // The click that ends the drag does not deselect the new box.
    expect(items().map((i) => i.selected)).toEqual([false, true]);
  });

  it("selects the boxes a band touches, hidden ones too; Shift adds; a 2 × 2 band is a click", async () => {
    await imagePage();
    await mount();
    set({ mode: "translate" });
    setPageItems([
      box("a", 100, 100),
      box("edge", 200, 100), // its left edge lies on the band's right edge
      box("hidden", 120, 130, { visible: false }),
      box("far", 600, 500, { selected: true }),
    ]);
    const selected = () => items().filter((i) => i.selected).map((i) => i.id);
    await drag([200, 160], [[150, 120], [90, 90]]); // reverse drag: 90..200 × 90..160
    expect(selected()).toEqual(["a", "edge", "hidden"]);
    await drag([590, 490], [[700, 600]], { shiftKey: true });
    expect(selected()).toEqual(["a", "edge", "hidden", "far"]);
    await drag([400, 400], [[402, 402]]);
    expect(selected()).toEqual([]);
  });

  it("hands areas to the partial re-translation and removes one with its button", async () => {
    await imagePage();
    await mount();
    set({ mode: "translate" });
    act(() => s().enterPartialRetranslateMode());
    await drag([10, 10], [[14, 40]]); // 4 wide: no area
    await drag([300, 200], [[240, 150]]);
    expect(s().retranslateAreas).toMatchObject([{ x: 240, y: 150, w: 60, h: 50 }]);
    const remove = root.querySelector<HTMLElement>('[title="이 영역 제거"]')!;
    expect(remove.style.left).toBe("300px");
    expect(remove.style.top).toBe("150px");
    setPageItems([box("a", 250, 160, { selected: true })]);
    await act(async () => remove.click());
    expect(s().retranslateAreas).toEqual([]);
    // The button's click goes no further: the box stays selected.
    expect(items()[0]!.selected).toBe(true);
  });

  it("deselects every box on a background click, as one undoable change", async () => {
    await imagePage(400, 300);
    await mount();
    set({ mode: "search", drawTool: "select" });
    setPageItems([box("a", 10, 10, { selected: true }), box("b", 100, 10)]);
    clock += 1000; // past the merge of quick changes into one undo step
    await act(async () => get("viewer-scroll")!.click());
    expect(items().some((i) => i.selected)).toBe(false);
    act(() => void s().undoItems());
    expect(items().map((i) => i.selected)).toEqual([true, false]);
  });
});

describe("a drag that ends without its release", () => {
  // The three ends of a press other than its release. After Escape the button is still down and its
  // release is still to come, with the click the engine sends with it; after a cancelled pointer
  // or a lost window a stray release may still arrive, with no click.
  const ENDS = {
    Escape: () => void document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true })),
    "a cancelled pointer": () => void window.dispatchEvent(new PointerEvent("pointercancel", { pointerId: 1, bubbles: true })),
    "a lost window": () => void window.dispatchEvent(new Event("blur")),
  } as const;
  type End = keyof typeof ENDS;

  /**
   * The drags of the viewer, each from where it starts (page points at zoom 2, where the page fills
   * the area and lies under the page-turn zones) to where it is dropped, and the state it changes
   * when it does end with its release.
   */
  const DRAGS: {
    what: string;
    arm(): void;
    from: [number, number];
    to: [number, number];
    mods?: PointerEventInit;
    /** Under the press: the stage unless a zone or a box lies there. */
    under?: string;
    changes(): unknown;
    finished: unknown;
  }[] = [
    {
      what: "a selection band",
      arm: () => {},
      from: [100, 60],
      to: [200, 120],
      changes: () => items().map((i) => i.selected),
      finished: [true, false],
    },
    {
      what: "a band of the box tool",
      arm: () => set({ extractToolMode: "box" }),
      from: [100, 60],
      to: [200, 120],
      changes: () => [items().length, s().extractToolMode],
      finished: [3, "none"],
    },
    {
      what: "an area of the partial re-translation",
      arm: () => act(() => s().enterPartialRetranslateMode()),
      from: [100, 60],
      to: [200, 120],
      changes: () => s().retranslateAreas.map(({ x, y, w, h }) => [x, y, w, h]),
      finished: [[100, 60, 100, 60]],
    },
    {
      what: "a search rectangle",
      arm: () => set({ mode: "search", drawTool: "rect", regions: [] }),
      from: [100, 60],
      to: [200, 120],
      changes: () => s().regions.map((r) => [r.kind, r.x, r.y, r.w, r.h]),
      finished: [["rect", 100, 60, 100, 60]],
    },
    {
      what: "a search pen line",
      arm: () => set({ mode: "search", drawTool: "pen", regions: [] }),
      from: [100, 60],
      to: [200, 120],
      changes: () => s().regions.map((r) => [r.kind, r.points]),
      finished: [["pen", [100, 60, 200, 120]]],
    },
    {
      what: "a band from under a side zone",
      arm: () => {},
      from: [15, 60],
      to: [200, 120],
      under: "page-zone-left",
      changes: () => items().map((i) => i.selected),
      finished: [true, false],
    },
    {
      what: "an additive band from a Shift press on a box",
      arm: () => {},
      from: [130, 85],
      to: [320, 210],
      mods: { shiftKey: true },
      under: "box a",
      changes: () => items().map((i) => i.selected),
      finished: [true, true],
    },
    {
      what: "a pan",
      arm: () => {},
      from: [100, 60],
      to: [100, 10],
      mods: { ctrlKey: true },
      changes: () => get("viewer-scroll")!.scrollTop,
      finished: 100, // 50 page units at scale 2
    },
  ];

  /** The shapes on the viewer's drawing stage (none when it has nothing to draw). */
  const drawn = () => Konva.stages.reduce((n, st) => n + st.find("Rect").length + st.find("Ellipse").length + st.find("Line").length, 0);

  /** The window's listeners of the kinds a followed press adds, counted from now: added, not yet removed. */
  function watchWindowListeners(): () => string[] {
    const kinds = new Set(["pointermove", "pointerup", "pointercancel", "keydown", "blur", "selectstart"]);
    const live = new Map<unknown, Set<string>>();
    const name = (type: string, options?: boolean | EventListenerOptions) =>
      `${type}${(typeof options === "boolean" ? options : options?.capture) ? " (capture)" : ""}`;
    const add = window.addEventListener;
    const remove = window.removeEventListener;
    vi.spyOn(window, "addEventListener").mockImplementation(function (type: string, fn: unknown, options?: boolean | AddEventListenerOptions) {
      if (kinds.has(type) && fn) live.set(fn, (live.get(fn) ?? new Set()).add(name(type, options)));
      add.call(window, type, fn as EventListener, options);
    } as typeof window.addEventListener);
    vi.spyOn(window, "removeEventListener").mockImplementation(function (type: string, fn: unknown, options?: boolean | EventListenerOptions) {
      live.get(fn)?.delete(name(type, options));
      remove.call(window, type, fn as EventListener, options);
    } as typeof window.removeEventListener);
    // The page keys of the viewer and the boxes' keys listen for as long as they are shown, and not
    // in the capture phase, where a followed press listens for Escape.
    return () => [...live.values()].flatMap((names) => [...names]).filter((n) => n !== "keydown").sort();
  }

  const CASES = DRAGS.flatMap((drag) => (Object.keys(ENDS) as End[]).map((how) => [drag.what, how, drag] as const));

  it.each(CASES)("%s dropped on %s: nothing drawn or changed, nothing left on the window, the next press works", async (_what, how, drag) => {
    await imagePage();
    await imagePage();
    act(() => s().setGlobalPageIndex(1));
    await mount();
    set({ mode: "translate", zoom: 2 });
    const el = await stage();
    await until(() => expect(el.dataset.scale).toBe("2"));
    setPageItems([box("a", 120, 80), box("far", 300, 200, { selected: true })]);
    drag.arm();
    const scroller = get("viewer-scroll")!;
    const rect = el.getBoundingClientRect();
    const at = ([x, y]: [number, number]) => ({ clientX: rect.left + x * 2, clientY: rect.top + y * 2 });
    const init = (p: [number, number], buttons: number): PointerEventInit => ({
      bubbles: true,
      cancelable: true,
      button: 0,
      buttons,
      pointerId: 1,
      isPrimary: true,
      ...at(p),
      ...drag.mods,
    });
    const pressed = document.elementFromPoint(at(drag.from).clientX, at(drag.from).clientY)!;
    const expected =
      drag.under === undefined ? el : drag.under === "box a" ? root.querySelector('[data-item-id="a"]') : get(drag.under);
    expect(pressed === expected || expected?.contains(pressed)).toBe(true);
    /** The click the engine sends with a release at `p`, on what holds both the press and the release. */
    const clickAt = (p: [number, number]) => {
      const released = document.elementFromPoint(at(p).clientX, at(p).clientY)!;
      let common: Element = pressed;
      while (!common.contains(released)) common = common.parentElement!;
      common.dispatchEvent(new MouseEvent("click", init(p, 0)));
    };
    const move = (p: [number, number]) => act(async () => void window.dispatchEvent(new PointerEvent("pointermove", init(p, 1))));
    const before = drag.changes();
    const listeners = watchWindowListeners();

    await act(async () => void pressed.dispatchEvent(new PointerEvent("pointerdown", init(drag.from, 1))));
    await move([(drag.from[0] + drag.to[0]) / 2, (drag.from[1] + drag.to[1]) / 2]);
    await move(drag.to);
    // The drag shows while it runs.
    if (drag.mods?.ctrlKey) {
      expect(get("document-viewer")!.style.cursor).toBe("grabbing");
      expect(drawn()).toBe(0); // a pan draws no band
    } else await until(() => expect(drawn()).toBe(1));
    expect(listeners()).not.toEqual([]);

    await act(async () => ENDS[how]());
    // Escape puts a pan back where it found the page; the other ends leave it where it got to.
    if (drag.mods?.ctrlKey) expect(scroller.scrollTop).toBe(how === "Escape" ? 0 : 100);
    const after = drag.changes();
    // What follows on the window belongs to no gesture.
    await move([250, 250]);
    await act(async () => {
      window.dispatchEvent(new PointerEvent("pointerup", init([250, 250], 0)));
      if (how === "Escape") clickAt([250, 250]);
    });
    expect(drawn()).toBe(0);
    expect(get("document-viewer")!.style.cursor).not.toBe("grabbing");
    if (!drag.mods?.ctrlKey) expect(after).toEqual(before);
    expect(drag.changes()).toEqual(after);
    expect(s().currentPageId).toBe(s().pages[0]!.id);
    expect(listeners()).toEqual([]);
    const selecting = new Event("selectstart", { bubbles: true, cancelable: true });
    document.body.dispatchEvent(selecting);
    expect(selecting.defaultPrevented).toBe(false);

    // The next press draws as ever and ends with its release, and a click on a zone turns the page.
    if (drag.mods?.ctrlKey) scroller.scrollTop = 0;
    await act(async () => void pressed.dispatchEvent(new PointerEvent("pointerdown", init(drag.from, 1))));
    await move(drag.to);
    await act(async () => {
      window.dispatchEvent(new PointerEvent("pointerup", init(drag.to, 0)));
      clickAt(drag.to);
    });
    expect(drag.changes()).toEqual(drag.finished);
    expect(listeners()).toEqual([]);
    const zone = get("page-zone-right")!.getBoundingClientRect();
    const onZone = { bubbles: true, cancelable: true, button: 0, pointerId: 1, isPrimary: true, clientX: zone.left + 30, clientY: zone.top + 200 };
    await act(async () => {
      get("page-zone-right")!.dispatchEvent(new PointerEvent("pointerdown", { ...onZone, buttons: 1 }));
      window.dispatchEvent(new PointerEvent("pointerup", { ...onZone, buttons: 0 }));
      get("page-zone-right")!.dispatchEvent(new MouseEvent("click", onZone));
    });
    expect(s().currentPageId).toBe(s().pages[1]!.id);
    expect(listeners()).toEqual([]);
  });
});

describe("presses on the page-turn zones over the page", () => {
  /** Two pages that fill the area's width, so the side zones lie over the page's left and right edges. */
  async function twoWidePages() {
    await imagePage();
    await imagePage();
    act(() => s().setGlobalPageIndex(1));
    await mount();
    await stage();
    const left = get("page-zone-left")!.getBoundingClientRect();
    const page = (await stage()).getBoundingClientRect();
    expect(left.right).toBeGreaterThan(page.left + 30); // page point 30 lies under the zone
  }

  /** A press at page point `from` on whatever lies there, moves on the window, and the release's click
   * on the element that holds both the press and the release, as the engine sends it. */
  async function dragOver(from: [number, number], to: [number, number], mods: PointerEventInit = {}) {
    const { at, init } = await onStage(mods);
    const pressed = document.elementFromPoint(at(from).clientX, at(from).clientY)!;
    const released = document.elementFromPoint(at(to).clientX, at(to).clientY)!;
    let common: Element = pressed;
    while (!common.contains(released)) common = common.parentElement!;
    await act(async () => void pressed.dispatchEvent(new PointerEvent("pointerdown", init(from, 1))));
    await act(async () => void window.dispatchEvent(new PointerEvent("pointermove", init(to, 1))));
    await act(async () => {
      window.dispatchEvent(new PointerEvent("pointerup", init(to, 0)));
      common.dispatchEvent(new MouseEvent("click", init(to, 0)));
    });
  }

  const position = () => s().pages.findIndex((p) => p.id === s().currentPageId) + 1;

  it.each([
    ["an area of the partial re-translation", () => act(() => s().enterPartialRetranslateMode()), () => s().retranslateAreas],
    ["a rectangle of the search", () => set({ mode: "search", drawTool: "rect", regions: [] }), () => s().regions],
    ["a box of the box tool", () => set({ extractToolMode: "box" }), () => items()],
  ] as const)("a drag that starts under a side zone draws %s, and turns no page", async (_what, arm, drawn) => {
    await twoWidePages();
    set({ mode: "translate" });
    arm();
    await dragOver([30, 100], [200, 250]);
    expect(drawn()).toMatchObject([{ x: 30, y: 100, w: 170, h: 150 }]);
    // A drag that stays inside the zone draws too, and is no click on it.
    await dragOver([760, 100], [790, 200]);
    expect(drawn()).toHaveLength(s().mode === "search" || s().partialRetranslateMode ? 2 : 1);
    expect(position()).toBe(1);
  });

  it.each(["viewer-stage", "page-zone-left"])("a drag from %s over text selects none of it", async (from) => {
    await twoWidePages();
    set({ mode: "translate" });
    const text = document.createElement("p");
    text.textContent = "Some words beside the viewer that a drag passes over.";
    text.style.cssText = "position: fixed; left: 0; top: 620px; width: 800px; font-size: 20px;";
    document.body.appendChild(text);
    await userEvent.dragAndDrop(get(from)!, text);
    expect(window.getSelection()?.toString()).toBe("");
  });

  it("a band that starts under a side zone or the bottom zone selects, and a click on a zone still turns", async () => {
    await twoWidePages();
    set({ mode: "translate" });
    setPageItems([box("a", 60, 120), box("b", 380, 560)]);
    await dragOver([20, 100], [100, 150]);
    expect(items().map((i) => i.selected)).toEqual([true, false]);
    await dragOver([400, 590], [300, 500]);
    expect(items().map((i) => i.selected)).toEqual([false, true]);
    // A click on a zone turns the page and is nothing else: no band, the box tool stays on.
    set({ extractToolMode: "box" });
    await dragOver([780, 300], [781, 301]);
    expect(position()).toBe(2);
    expect(s().extractToolMode).toBe("box");
    act(() => s().setGlobalPageIndex(1));
    expect(items().map((i) => i.selected)).toEqual([false, true]);
  });
});

describe("focus and text selection", () => {
  it("a press on the page ends the editing of a field, as a press anywhere else does", async () => {
    await imagePage();
    await mount();
    set({ mode: "translate" });
    await until(() => expect(get("zoom-controls")).not.toBeNull());
    await userEvent.click(root.querySelector<HTMLElement>('[data-testid="zoom-controls"] [role="button"]')!);
    const field = root.querySelector<HTMLInputElement>('[data-testid="zoom-controls"] input')!;
    expect(document.activeElement).toBe(field);
    await userEvent.keyboard("150");
    await userEvent.click(await stage(), { position: { x: 300, y: 200 } });
    await until(() => expect(s().zoom).toBe(1.5));
    expect(root.querySelector('[data-testid="zoom-controls"] input')).toBeNull();
  });
});

describe("zoom and panning", () => {
  it("zooms with Ctrl and the wheel, the buttons and the field, and never renders again", async () => {
    const doc = await pdfPages(1);
    const renders: number[] = [];
    const renderPage: RenderPage = (d, n) => {
      renders.push(n);
      return renderPagePicture(d, n);
    };
    await settle(() => s().handlePdfLoaded(doc, "a4.pdf"));
    await mount({ renderPage });
    const el = await stage();
    await until(() => expect(get("zoom-controls")).not.toBeNull());
    expect(Math.round(parseFloat(el.style.width))).toBe(424);
    expect(parseFloat(el.style.height)).toBeCloseTo(600, 6);

    const wheel = (deltaY: number, ctrlKey: boolean) =>
      act(async () => {
        get("document-viewer")!.dispatchEvent(new WheelEvent("wheel", { deltaY, ctrlKey, bubbles: true, cancelable: true }));
      });
    await wheel(-100, true);
    expect(s().zoom).toBe(1.1);
    await wheel(-100, false);
    expect(s().zoom).toBe(1.1);
    await act(async () => root.querySelector<HTMLElement>('[aria-label="확대"]')!.click());
    expect(s().zoom).toBe(1.2);
    await act(async () => root.querySelector<HTMLElement>('[aria-label="축소"]')!.click());
    await act(async () => root.querySelector<HTMLElement>('[aria-label="축소"]')!.click());
    expect(s().zoom).toBe(1);
    expect(root.textContent).not.toContain("원래대로");

    // Typing 17 into the percentage field gives 25 %.
    await act(async () => root.querySelector<HTMLElement>('[data-testid="zoom-controls"] [role="button"]')!.click());
    const field = root.querySelector<HTMLInputElement>('[data-testid="zoom-controls"] input')!;
    await act(async () => {
      field.value = "17";
      field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    });
    expect(s().zoom).toBe(0.25);
    expect(get("zoom-controls")!.textContent).toContain("25%");
    await act(async () => [...root.querySelectorAll("button")].find((b) => b.textContent === "원래대로")!.click());
    expect(s().zoom).toBe(1);
    expect(renders).toEqual([1]);
  });

  it("fits a page to its area as it is when the picture comes, and follows the area after", async () => {
    const doc = await pdfPages(1);
    let release: (() => void) | null = null;
    const renderPage: RenderPage = async (d, n) => {
      const page = await renderPagePicture(d, n);
      await new Promise<void>((resolve) => (release = resolve));
      return page;
    };
    // The area's observers hear of a new size only when the engine tells them, which on a busy
    // machine may come after the picture: here they hear of it only when let.
    let holding = false;
    const held: (() => void)[] = [];
    const Observer = window.ResizeObserver;
    vi.stubGlobal(
      "ResizeObserver",
      class extends Observer {
        constructor(callback: ResizeObserverCallback) {
          super((entries, observer) => (holding ? held.push(() => callback(entries, observer)) : callback(entries, observer)));
        }
      },
    );
    await settle(() => s().handlePdfLoaded(doc, "a4.pdf"));
    await mount({ renderPage });
    await until(() => expect(release).not.toBeNull());
    expect(get("render-badge")).not.toBeNull();
    // The area narrows while the page renders (as when the strip opens beside it).
    const area = get("document-viewer")!.parentElement!;
    holding = true;
    await act(async () => void (area.style.width = "300px"));
    await settle();
    await act(async () => release!());
    const el = await stage();
    expect(parseFloat(el.style.width)).toBeCloseTo(300, 6);
    holding = false;
    await act(async () => held.splice(0).forEach((tell) => tell()));
    await act(async () => void (area.style.width = "800px"));
    await until(() => expect(Math.round(parseFloat(el.style.width))).toBe(424));
  });

  it("scrolls a stage larger than the area and pans it with Ctrl-drag outside the search mode", async () => {
    await imagePage(1000, 2000);
    await mount();
    set({ mode: "translate", zoom: 2 });
    const el = await stage();
    await until(() => expect(el.style.width).toBe("600px"));
    expect(el.style.height).toBe("1200px");
    const scroller = get("viewer-scroll")!;
    expect(scroller.scrollHeight).toBeGreaterThan(scroller.clientHeight);
    expect(get("document-viewer")!.style.cursor).toBe("grab");
    await drag([300, 500], [[300, 450], [300, 400]], { ctrlKey: true });
    expect(scroller.scrollTop).toBe(60); // 100 page units at scale 0.3 × 2
    expect(s().pageItemsMap[s().currentPageId!] ?? []).toEqual([]); // no band was drawn
  });
});

describe("the part of a zoomed page in view", () => {
  // An 800 × 600 image of 100 × 100 cells, each of its own colour, in an 800 × 600 area: at zoom 3
  // one page unit is three pixels, so a page's cell spans 300 pixels of the stage.
  const cellColour = (col: number, row: number): [number, number, number] => [20 + col * 30, 20 + row * 40, 200 - col * 10];
  async function cellPage() {
    const c = document.createElement("canvas");
    c.width = 800;
    c.height = 600;
    const g = c.getContext("2d")!;
    for (let col = 0; col < 8; col++)
      for (let row = 0; row < 6; row++) {
        g.fillStyle = `rgb(${cellColour(col, row).join(",")})`;
        g.fillRect(col * 100, row * 100, 100, 100);
      }
    await settle(() => s().handleImageLoaded(c.toDataURL("image/png"), 800, 600, "cells.png"));
  }

  /** The colour that a canvas shows at a point of the window, and the page point under it. */
  function sample(canvas: HTMLCanvasElement, clientX: number, clientY: number) {
    const box = canvas.getBoundingClientRect();
    const ratio = canvas.width / box.width;
    const px = canvas.getContext("2d")!.getImageData(Math.floor((clientX - box.left) * ratio), Math.floor((clientY - box.top) * ratio), 1, 1).data;
    return [px[0], px[1], px[2], px[3]];
  }

  /** Checks the picture against the cells at points spread over the area, away from the cells' edges. */
  function expectCellsInView() {
    const picture = get("page-picture") as HTMLCanvasElement;
    const view = get("viewer-scroll")!;
    const area = view.getBoundingClientRect();
    const stageBox = get("viewer-stage")!.getBoundingClientRect();
    const scale = Number(get("viewer-stage")!.dataset.scale);
    let checked = 0;
    for (let x = area.left + 5; x < area.left + view.clientWidth; x += 37)
      for (let y = area.top + 5; y < area.top + view.clientHeight; y += 41) {
        const page = { x: (x - stageBox.left) / scale, y: (y - stageBox.top) / scale };
        if (page.x % 100 < 2 || page.x % 100 > 98 || page.y % 100 < 2 || page.y % 100 > 98) continue;
        expect(sample(picture, x, y), `page point ${page.x}, ${page.y}`).toEqual([
          ...cellColour(Math.floor(page.x / 100), Math.floor(page.y / 100)),
          255,
        ]);
        checked++;
      }
    expect(checked).toBeGreaterThan(100);
  }

  it("draws the picture sharp over exactly the area at 300 %, and the right part as it pans", async () => {
    await cellPage();
    await mount();
    set({ mode: "translate" });
    await until(() => expect(get("page-picture")!.dataset.picture).toBeDefined());
    set({ zoom: 3 });
    const el = await stage();
    await until(() => expect(el.style.width).toBe("2400px"));
    const view = get("viewer-scroll")!;
    const picture = get("page-picture") as HTMLCanvasElement;
    const places: [number, number][] = [
      [0, 0],
      [1000, 700],
      [1000 + 95, 700 + 130], // a pan: the view moved by a drag's travel
      [view.scrollWidth, view.scrollHeight], // the bottom-right corner
    ];
    for (const [left, top] of places) {
      await act(async () => {
        view.scrollLeft = left;
        view.scrollTop = top;
        view.dispatchEvent(new Event("scroll"));
      });
      // The canvas covers the area and no more, one canvas pixel a display pixel.
      const box = picture.getBoundingClientRect();
      const area = view.getBoundingClientRect();
      expect([box.left, box.top, box.width, box.height]).toEqual([area.left, area.top, view.clientWidth, view.clientHeight]);
      expect([picture.width, picture.height]).toEqual([view.clientWidth * devicePixelRatio, view.clientHeight * devicePixelRatio].map(Math.round));
      expectCellsInView();
    }
  });

  it("leaves no earlier pixels where the picture is transparent", async () => {
    // Opaque on the left half, transparent on the right half.
    const c = document.createElement("canvas");
    c.width = 800;
    c.height = 600;
    c.getContext("2d")!.fillStyle = "rgb(200,30,30)";
    c.getContext("2d")!.fillRect(0, 0, 400, 600);
    await settle(() => s().handleImageLoaded(c.toDataURL("image/png"), 800, 600, "half.png"));
    await mount();
    set({ mode: "translate", zoom: 3 });
    const el = await stage();
    await until(() => expect(el.style.width).toBe("2400px"));
    const view = get("viewer-scroll")!;
    const picture = get("page-picture") as HTMLCanvasElement;
    const middle = () => {
      const box = view.getBoundingClientRect();
      return sample(picture, box.left + view.clientWidth / 2, box.top + view.clientHeight / 2);
    };
    await until(() => expect(middle()).toEqual([200, 30, 30, 255]));
    await act(async () => {
      view.scrollLeft = view.scrollWidth;
      view.dispatchEvent(new Event("scroll"));
    });
    expect(middle()).toEqual([0, 0, 0, 0]);
  });

  it("draws the shapes over the part in view, following the scroll", async () => {
    await cellPage();
    await mount();
    set({ mode: "search", drawTool: "rect", zoom: 3, regions: [{ id: "1-aaaaaa", kind: "rect", x: 450, y: 350, w: 40, h: 30 }] });
    const el = await stage();
    await until(() => expect(el.style.width).toBe("2400px"));
    const view = get("viewer-scroll")!;
    await act(async () => {
      view.scrollLeft = 1200;
      view.scrollTop = 900;
      view.dispatchEvent(new Event("scroll"));
    });
    const shapes = [...el.querySelectorAll("canvas")].find((c) => c !== get("page-picture"))!;
    const scale = Number(el.dataset.scale);
    const stageBox = el.getBoundingClientRect();
    const at = (x: number, y: number) => sample(shapes, stageBox.left + x * scale, stageBox.top + y * scale);
    // The stroke along the rectangle's top edge, its faint fill inside, nothing outside.
    expect(at(470, 350)[3]).toBeGreaterThan(200);
    expect(at(470, 365)[3]).toBeGreaterThan(0);
    expect(at(470, 365)[3]).toBeLessThan(60);
    expect(at(430, 365)[3]).toBe(0);
  });
});

describe("page turning", () => {
  it("turns with the keys and the pill, shows the toasts, and leaves keys alone while typing", async () => {
    const doc = await pdfPages(3);
    await settle(() => s().handlePdfLoaded(doc, "three.pdf"));
    await mount();
    const key = (k: string, target: EventTarget = window) =>
      act(async () => {
        target.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true }));
      });
    const position = () => s().pages.findIndex((p) => p.id === s().currentPageId) + 1;
    await key("ArrowLeft");
    expect(position()).toBe(1);
    expect(get("page-toast")!.textContent).toBe("첫번째 페이지 입니다");
    await key("ArrowRight");
    expect(position()).toBe(2);

    const input = document.createElement("input");
    document.body.appendChild(input);
    input.focus();
    await key("ArrowRight", input);
    expect(position()).toBe(2);
    input.remove();

    await act(async () => get("page-bottom-zone")!.dispatchEvent(new MouseEvent("mouseover", { bubbles: true })));
    expect(get("page-pill")).not.toBeNull();
    await act(async () => get("page-pill")!.querySelector<HTMLElement>('[aria-label="다음 페이지"]')!.click());
    expect(position()).toBe(3);
    await act(async () => get("page-zone-right")!.click());
    expect(get("page-toast")!.textContent).toBe("마지막 페이지 입니다");
    await act(async () => get("page-zone-left")!.click());
    expect(position()).toBe(2);

    set({ translating: true });
    await act(async () => get("page-zone-left")!.click());
    expect(position()).toBe(2);
    expect(get("page-pill")!.querySelector<HTMLButtonElement>('[aria-label="이전 페이지"]')!.disabled).toBe(true);
  });

  it("turns inside a translated PDF on display, with the pill always shown and no boxes", async () => {
    const source = await pdfPages(3);
    const translated = await pdfPages(2);
    await settle(() => s().handlePdfLoaded(source, "src.pdf"));
    act(() => s().setGlobalPageIndex(3));
    setPageItems([box("a", 10, 10)]);
    const renders: number[] = [];
    await mount({ renderPage: (d, n) => (renders.push(d === translated ? 100 + n : n), renderPagePicture(d, n)) });
    await stage();
    expect(root.querySelector('[data-item-id="a"]')).not.toBeNull();
    set({ pdfProcessMode: "text", translatedPdfDoc: translated });
    // Page 3 of the source is page 2 (the last) of the translated PDF.
    await until(() => expect(renders).toContain(102));
    expect(get("page-pill")).not.toBeNull();
    expect(get("page-total")!.textContent).toBe("2");
    expect(root.querySelector('[data-item-id="a"]')).toBeNull();
    await act(async () => get("page-pill")!.querySelector<HTMLElement>('[aria-label="이전 페이지"]')!.click());
    await until(() => expect(renders).toContain(101));
    expect(s().pages.findIndex((p) => p.id === s().currentPageId)).toBe(2);
    await act(async () => get("page-pill")!.querySelector<HTMLElement>('[aria-label="이전 페이지"]')!.click());
    expect(get("page-toast")!.textContent).toBe("첫번째 페이지 입니다");
    set({ translatedPdfDoc: null });
    await until(() => expect(root.querySelector('[data-item-id="a"]')).not.toBeNull());
  });
});

describe("the bottom page field", () => {
  async function typeInPill(text: string) {
    await act(async () => get("page-bottom-zone")!.dispatchEvent(new MouseEvent("mouseover", { bubbles: true })));
    await act(async () => get("page-pill")!.querySelector<HTMLElement>('[role="button"]')!.click());
    const field = get("page-pill")!.querySelector<HTMLInputElement>("input")!;
    await act(async () => {
      field.value = text;
      field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    });
  }

  it.each([
    ["2.5", 3],
    ["1.6", 2],
    ["2", 2],
  ])("takes %s to page %i, on the document's pages and inside a translated PDF alike", async (typed, page) => {
    const source = await pdfPages(3);
    const translated = await pdfPages(3);
    await settle(() => s().handlePdfLoaded(source, "src.pdf"));
    const renders: number[] = [];
    await mount({ renderPage: (d, n) => (renders.push(d === translated ? 100 + n : n), renderPagePicture(d, n)) });
    await stage();
    await typeInPill(typed);
    expect(s().pages.findIndex((p) => p.id === s().currentPageId) + 1).toBe(page);

    act(() => s().setGlobalPageIndex(1));
    set({ pdfProcessMode: "text", translatedPdfDoc: translated });
    await until(() => expect(renders).toContain(101));
    await typeInPill(typed);
    await until(() => expect(renders).toContain(100 + page));
    expect(get("page-pill")!.textContent).toContain(`${page}/3`);
  });
});

describe("page picture", () => {
  it("shows only the newest render, keeps the picture before it meanwhile and skips pages passed", async () => {
    const doc = await pdfPages(4);
    const held = new Map<number, () => void>();
    const pictures = new Map<number, HTMLCanvasElement>();
    const signals = new Map<number, AbortSignal>();
    const started: number[] = [];
    const renderPage: RenderPage = async (d, n, signal) => {
      started.push(n);
      signals.set(n, signal);
      const page = await renderPagePicture(d, n);
      pictures.set(n, page.canvas);
      if (n === 1) return page;
      return new Promise((resolve) => held.set(n, () => resolve(page)));
    };
    await settle(() => s().handlePdfLoaded(doc, "four.pdf"));
    await mount({ renderPage });
    await stage();
    await until(() => expect(shownPicture()).toBe(serialOf(pictures.get(1))));

    for (const n of [2, 3, 4]) act(() => s().setGlobalPageIndex(n));
    await until(() => expect([...held.keys()]).toEqual([2]));
    // While page 2 renders, the picture of page 1 stays, with no badge; 3 and 4 wait, 4 replacing 3.
    // Page 2's render is told it is no longer wanted.
    expect(get("render-badge")).toBeNull();
    expect(badgeTextSeen()).toBe(false);
    expect(shownPicture()).toBe(serialOf(pictures.get(1)));
    expect(signals.get(2)!.aborted).toBe(true);
    // Page 2's render ends overtaken: dropped. Then page 4 renders and shows; 3 never renders.
    await act(async () => held.get(2)!());
    await until(() => expect([...held.keys()]).toEqual([2, 4]));
    await settle();
    expect(shownPicture()).toBe(serialOf(pictures.get(1)));
    expect(signals.get(4)!.aborted).toBe(false);
    await act(async () => held.get(4)!());
    await until(() => expect(shownPicture()).toBe(serialOf(pictures.get(4))));
    expect(started).toEqual([1, 2, 4]);
  });

  it("shows the badge while the first render runs, and logs a failed render", async () => {
    const doc = await pdfPages(1);
    let fail: (e: Error) => void = () => {};
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await settle(() => s().handlePdfLoaded(doc, "one.pdf"));
    await mount({ renderPage: () => new Promise((_, reject) => (fail = reject)) });
    await until(() => expect(get("render-badge")!.textContent).toBe("페이지 렌더링 중..."));
    expect(badgeTextSeen()).toBe(true);
    // Without a picture the zoom controls can be neither seen nor reached.
    expect(get("zoom-controls")).toBeNull();
    const zoomIn = root.querySelector<HTMLElement>('[aria-label="확대"]');
    expect(zoomIn === null || !zoomIn.checkVisibility({ visibilityProperty: true })).toBe(true);
    await act(async () => fail(new Error("broken page")));
    expect(error).toHaveBeenCalledWith("[PDF render]", expect.any(Error));
    expect(get("render-badge")).toBeNull();
    // The badge may stay in the page, but nobody sees it.
    expect(badgeTextSeen()).toBe(false);
    expect(get("empty-drop-zone")).not.toBeNull();
  });
});

describe("empty state", () => {
  const drop = (file: File) =>
    act(async () => {
      const data = new DataTransfer();
      data.items.add(file);
      get("empty-drop-zone")!.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
    });

  it("loads a dropped PDF or image, ignores other files and logs a PDF that does not open", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await mount();
    expect(get("empty-drop-zone")!.textContent).toContain("PDF 또는 이미지");
    expect(root.querySelector<HTMLInputElement>('[data-testid="empty-file-input"]')!.accept).toBe(
      "application/pdf,image/png,image/jpeg,image/jpg,image/webp",
    );
    await drop(fileOf(new TextEncoder().encode("hello"), "notes.txt", "text/plain"));
    await drop(fileOf(new TextEncoder().encode("%PDF-1.7 broken"), "broken.PDF"));
    await until(() => expect(error).toHaveBeenCalledWith("[Upload PDF]", expect.anything()));
    expect(s().pages).toEqual([]);

    await drop(fileOf(await pdfBytes(2), "two.pdf"));
    await until(() => expect(s().pages).toHaveLength(2));
    expect(s().uploadedFiles[0]).toMatchObject({ name: "two.pdf", type: "pdf" });
    expect(s().uploadedFiles[0]!.rawData!.length).toBeGreaterThan(0);
    docs.push((s().pages[0]!.source as { doc: PDFDocumentProxy }).doc);
    await until(() => expect(get("empty-drop-zone")).toBeNull());
  });

  it("decodes a dropped image for its natural size", async () => {
    await mount();
    await drop(fileOf(await pngBytes(30, 20), "p.png", "image/png"));
    await until(() => expect(s().pages).toHaveLength(1));
    expect(s().pages[0]).toMatchObject({ width: 30, height: 20 });
  });
});

/** Whether the render badge's text can be seen anywhere in the page. */
function badgeTextSeen(): boolean {
  return [...document.querySelectorAll("span")].some(
    (el) => el.textContent === "페이지 렌더링 중..." && el.checkVisibility({ visibilityProperty: true }),
  );
}
