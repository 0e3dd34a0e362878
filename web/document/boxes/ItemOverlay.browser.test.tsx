import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { userEvent } from "vitest/browser";
import { settle, unmountAll } from "../../testing/render";
import { boxBitmaps } from "./boxPaint";
import { drawBoxes, type Harness } from "./testing/harness";
import { item, selectedIds } from "./testing/items";
import { drag, offset, path, pointOf, release } from "./testing/pointer";

afterEach(unmountAll);

const rgba = (css: string) => css.replace(/\s/g, "");

/** Where an element shows on the stage: left, top, width, height in display pixels. */
function shownRect(h: Harness, element: Element): number[] {
  const stage = h.root.querySelector("[data-stage]")!.getBoundingClientRect();
  const r = element.getBoundingClientRect();
  return [r.left - stage.left, r.top - stage.top, r.width, r.height].map((v) => Math.round(v * 100) / 100);
}

describe("box look", () => {
  it.each([
    ["KO", "(클릭하여 입력)", "드래그: 이동 · 더블클릭: 텍스트 편집"],
    ["EN", "(click to type)", "Drag: move · Dbl-click: edit"],
    ["JP", "(クリックして入力)", "ドラッグ: 移動 · ダブルクリック: テキスト編集"],
  ] as const)("an empty box in %s shows its placeholder and tooltip", async (lang, placeholder, tooltip) => {
    const h = await drawBoxes([item("a")], { lang });
    expect(h.box("a")!.textContent).toBe(placeholder);
    expect(h.box("a")!.title).toBe(tooltip);
  });

  it("adds the list hint to the tooltip when the panel only extracts", async () => {
    const h = await drawBoxes([item("a", { text: "x" })], { lang: "EN" });
    await settle(() => h.store.setState({ translateOptions: { makeBoxes: false, extractTranslate: true } }));
    expect(h.box("a")!.title).toBe("Drag: move · Dbl-click: edit · Click: highlight in list");
  });

  it("places and paints boxes by scale, origin, emptiness and selection", async () => {
    const h = await drawBoxes(
      [
        item("empty", { x: 10, y: 20, w: 100, h: 40 }),
        item("text", { x: 200, y: 20, text: "안녕", fontSize: 15 }),
        item("pdf", { x: 10, y: 200, text: "pdf", pageNum: 1 }),
        item("sel", { x: 200, y: 200, text: "sel", selected: true }),
      ],
      { scale: 1.5 },
    );
    const stage = h.root.querySelector("[data-stage]")!.getBoundingClientRect();
    const empty = h.box("empty")!;
    const r = empty.getBoundingClientRect();
    expect([r.left - stage.left, r.top - stage.top, r.width, r.height]).toEqual([15, 30, 150, 60]);
    const look = (id: string) => getComputedStyle(h.box(id)!);
    // 0.92 × 0.7, as closely as the engine keeps an alpha
    const alpha = (css: string) => Number(rgba(css).match(/,([\d.]+)\)$/)![1]);
    expect(rgba(look("empty").backgroundColor)).toMatch(/^rgba\(255,255,255,/);
    expect(alpha(look("empty").backgroundColor)).toBeCloseTo(0.644, 2);
    expect(rgba(look("text").backgroundColor)).toBe("rgba(255,255,255,0.92)");
    expect([look("text").borderTopWidth, look("text").borderTopLeftRadius]).toEqual(["1px", "2px"]);
    expect([look("pdf").borderTopStyle, look("pdf").borderTopLeftRadius]).toEqual(["none", "0px"]);
    expect([look("sel").borderTopWidth, rgba(look("sel").borderTopColor)]).toEqual(["2px", "rgba(0,212,255,0.95)"]);
    expect([look("text").zIndex, look("pdf").zIndex, look("sel").zIndex]).toEqual(["11", "12", "1000"]);
    const text = getComputedStyle(h.box("text")!.querySelector("span")!.parentElement!);
    expect([text.fontSize, text.fontWeight, text.paddingLeft]).toEqual(["22.5px", "600", "4px"]);
    expect(getComputedStyle(h.box("pdf")!.querySelector("span")!.parentElement!).paddingLeft).toBe("2px");

    await settle(() => h.store.getState().setTextOpacity(0.4));
    expect(rgba(getComputedStyle(h.box("text")!.querySelector("span")!.parentElement!).color)).toBe("rgba(17,17,17,0.4)");
    await settle(() => h.store.getState().setItems((l) => l.map((e) => (e.id === "text" ? { ...e, visible: false } : e))));
    await vi.waitFor(() => expect(h.box("text")).toBeNull(), { timeout: 15_000 });
  });

  it("keeps each box on its own item through edits, reorders and deletes", async () => {
    const h = await drawBoxes([item("a", { text: "A" }), item("b", { text: "B" }), item("c", { text: "C" })]);
    const seen = () => [...h.root.querySelectorAll<HTMLElement>("[data-item-id]")].map((el) => [el.dataset.itemId, el.textContent, el.style.zIndex]);
    await settle(() => h.store.getState().setItems((l) => l.map((e) => (e.id === "b" ? { ...e, text: "B2" } : e))));
    expect(seen()).toEqual([["a", "A", "10"], ["b", "B2", "11"], ["c", "C", "12"]]);
    await settle(() => h.store.getState().setItems((l) => [l[2]!, l[0]!, { ...l[1]!, text: "B3" }]));
    expect(seen()).toEqual([["c", "C", "10"], ["a", "A", "11"], ["b", "B3", "12"]]);
    await settle(() => h.store.getState().setItems((l) => l.filter((e) => e.id !== "c").map((e) => ({ ...e, text: e.text + "!" }))));
    await vi.waitFor(() => expect(h.root.querySelectorAll(".qorvel-box-out")).toHaveLength(0), { timeout: 15_000 });
    expect(seen()).toEqual([["a", "A!", "10"], ["b", "B3!", "11"]]);
  });

  it("paints the handles from shared bitmaps with the right colours", async () => {
    const bitmaps = boxBitmaps(1)!;
    const pixel = async (url: string, x: number, y: number) => {
      const image = new Image();
      image.src = url;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext("2d")!;
      context.drawImage(image, 0, 0);
      return [...context.getImageData(x, y, 1, 1).data];
    };
    expect(await pixel(bitmaps.corner, 5, 5)).toEqual([0, 212, 255, 242]);
    expect(await pixel(bitmaps.corner, 5, 0)).toEqual([255, 255, 255, 255]);
    expect(await pixel(bitmaps.topBottom, 5, 4)).toEqual([0, 212, 255, 204]);
    // the glow: nothing inside the box, a faint cyan just outside it
    expect((await pixel(bitmaps.glow, 24, 24))[3]).toBe(0);
    const outside = await pixel(bitmaps.glow, 24, 10);
    expect(outside.slice(0, 3)).toEqual([0, 212, 255]);
    expect(outside[3]).toBeGreaterThan(10);
  });

  it("gives a selected box eight handles with their sizes, reach and pointer shapes", async () => {
    const h = await drawBoxes([item("a", { x: 100, y: 100, w: 100, h: 50, selected: true })]);
    const box = h.box("a")!.getBoundingClientRect();
    const handles = [...h.root.querySelectorAll<HTMLElement>("[data-handle]")];
    const seen = Object.fromEntries(
      handles.map((el) => {
        const r = el.getBoundingClientRect();
        return [el.dataset.handle, [r.left - box.left, r.top - box.top, r.width, r.height, getComputedStyle(el).cursor]];
      }),
    );
    expect(seen).toEqual({
      nw: [-5, -5, 10, 10, "nwse-resize"],
      ne: [95, -5, 10, 10, "nesw-resize"],
      sw: [-5, 45, 10, 10, "nesw-resize"],
      se: [95, 45, 10, 10, "nwse-resize"],
      n: [45, -5, 10, 8, "ns-resize"],
      s: [45, 47, 10, 8, "ns-resize"],
      w: [-5, 20, 8, 10, "ew-resize"],
      e: [97, 20, 8, 10, "ew-resize"],
    });
    expect(handles.find((el) => el.dataset.handle === "n")!.title).toBe("세로만 조절");
  });
});

describe("editing", () => {
  it("opens on a double-click of an unselected box and leaves it unselected", async () => {
    const h = await drawBoxes([item("a", { x: 50, y: 50, text: "ab" }), item("b", { x: 300, y: 50 })]);
    await userEvent.dblClick(h.box("a")!);
    const field = h.box("a")!.querySelector("textarea")!;
    expect(document.activeElement).toBe(field);
    expect(field.value).toBe("ab");
    expect(selectedIds(h.items())).toEqual([]);
  });

  it("takes every keystroke typed quickly, one undo step for a burst, and closes on Escape", async () => {
    const h = await drawBoxes([item("a", { x: 50, y: 50 })], { editItemId: "a" });
    const field = h.box("a")!.querySelector("textarea")!;
    expect(document.activeElement).toBe(field);
    const typed = "The quick brown fox 123";
    await userEvent.keyboard(typed);
    expect(h.items()[0]!.text).toBe(typed);
    // Ctrl+Z inside the field belongs to the field, not to the boxes
    const undo = vi.spyOn(h.store.getState(), "undoItems");
    await userEvent.keyboard("{Control>}z{/Control}");
    expect(undo).not.toHaveBeenCalled();
    await userEvent.keyboard("{Escape}");
    expect(h.box("a")!.querySelector("textarea")).toBeNull();
    expect(h.box("a")!.textContent).not.toBe("");
    h.clock.now += 1000;
    expect(h.store.getState().undoItems()).toBe(true);
    expect(h.items()[0]!.text).toBe("");
  });

  it("edits from the toolbar and closes when the field loses the focus", async () => {
    const h = await drawBoxes([item("a", { x: 50, y: 100, selected: true })], { lang: "EN" });
    await userEvent.click(h.root.querySelector<HTMLElement>('[title="Edit text"]')!);
    expect(h.box("a")!.querySelector("textarea")).not.toBeNull();
    expect(h.root.querySelector("[data-handle]")).toBeNull();
    expect(h.root.querySelector("[role=toolbar]")).toBeNull();
    await userEvent.click(h.root.querySelector<HTMLElement>("[data-testid=outside-field]")!);
    expect(h.box("a")!.querySelector("textarea")).toBeNull();
  });

  it("closes on a press elsewhere that keeps the focus where it was", async () => {
    const h = await drawBoxes([item("a", { x: 50, y: 100 })], { editItemId: "a" });
    expect(h.box("a")!.querySelector("textarea")).not.toBeNull();
    const stage = h.root.querySelector<HTMLElement>("[data-stage]")!;
    stage.addEventListener("mousedown", (e) => e.preventDefault());
    await userEvent.click(stage, { position: { x: 900, y: 600 } });
    expect(h.box("a")!.querySelector("textarea")).toBeNull();
  });
});

describe("toolbar", () => {
  it("stands above the only selected box, or below it near the page's top", async () => {
    const h = await drawBoxes([item("a", { x: 50, y: 100, selected: true }), item("b", { x: 300, y: 20 })], { lang: "EN" });
    const bar = () => h.root.querySelector<HTMLElement>("[role=toolbar]");
    const gap = (id: string) => bar()!.getBoundingClientRect().top - h.box(id)!.getBoundingClientRect().top;
    expect(gap("a")).toBe(-32);
    expect(bar()!.getBoundingClientRect().left).toBe(h.box("a")!.getBoundingClientRect().left);
    await settle(() => h.store.getState().setItems((l) => l.map((e) => ({ ...e, selected: e.id === "b" }))));
    expect(gap("b")).toBe(40 + 6);
    await settle(() => h.store.getState().setItems((l) => l.map((e) => ({ ...e, selected: true }))));
    expect(bar()).toBeNull();
  });

  it("changes the font within 6..72, hides and deletes, and no press goes beneath", async () => {
    const h = await drawBoxes([item("a", { x: 50, y: 100, selected: true, fontSize: 71 })], { lang: "EN" });
    const beneath = vi.fn();
    document.body.addEventListener("click", beneath);
    document.body.addEventListener("pointerdown", beneath);
    document.body.addEventListener("dblclick", beneath);
    const button = (title: string) => h.root.querySelector<HTMLElement>(`[title="${title}"]`)!;
    await userEvent.click(button("Larger font"));
    await userEvent.click(button("Larger font"));
    expect(h.items()[0]!.fontSize).toBe(72);
    expect(h.root.querySelector("[data-font-size]")!.textContent).toBe("72");
    await settle(() => h.store.getState().setItems((l) => l.map((e) => ({ ...e, fontSize: 7 }))));
    await userEvent.click(button("Smaller font"));
    await userEvent.click(button("Smaller font"));
    expect(h.items()[0]!.fontSize).toBe(6);
    await userEvent.dblClick(h.root.querySelector<HTMLElement>("[data-font-size]")!);
    for (const kind of ["click", "pointerdown", "dblclick"]) document.body.removeEventListener(kind, beneath);
    expect(beneath).not.toHaveBeenCalled();
    expect(h.box("a")!.querySelector("textarea")).toBeNull();
    expect(selectedIds(h.items())).toEqual(["a"]);
    await userEvent.click(button("Hide box (outline only)"));
    expect(h.items()[0]!.visible).toBe(false);
    await settle(() => h.store.getState().setItems((l) => l.map((e) => ({ ...e, visible: true }))));
    await userEvent.click(button("Delete this box"));
    expect(h.items()).toEqual([]);
  });
});

describe("drags", () => {
  it("moves a box by the pointer's travel in page units and counts a still press as a click", async () => {
    const h = await drawBoxes([item("a", { x: 50, y: 50 }), item("b", { x: 300, y: 50, selected: true })], { scale: 2 });
    const from = pointOf(h.box("a")!);
    await drag(h.box("a")!, from, path(from, 40, -10));
    expect(h.items()[0]).toMatchObject({ x: 70, y: 45 });
    // a moved box is not selected by its release
    expect(selectedIds(h.items())).toEqual(["b"]);
    await drag(h.box("a")!, pointOf(h.box("a")!), [offset(pointOf(h.box("a")!), 1, 1)]);
    expect(selectedIds(h.items())).toEqual(["a"]);
  });

  it("moves a group by the same change and resizes it in proportion", async () => {
    const h = await drawBoxes([
      item("a", { x: 50, y: 50, w: 100, h: 40, selected: true }),
      item("b", { x: 300, y: 50, w: 40, h: 30, selected: true }),
      item("c", { x: 300, y: 300, w: 60, h: 20, selected: true }),
    ]);
    const from = pointOf(h.box("b")!);
    await drag(h.box("b")!, from, path(from, 20, -5));
    expect(h.items().map(({ x, y }) => [x, y])).toEqual([[70, 45], [320, 45], [320, 295]]);
    const east = h.root.querySelectorAll<HTMLElement>('[data-handle="e"]')[0]!;
    const eastFrom = pointOf(east);
    await drag(east, eastFrom, path(eastFrom, 50, 0), { release: false });
    // a group being resized keeps its handles, the held one among them
    expect(getComputedStyle(east).display).not.toBe("none");
    await release(offset(eastFrom, 50, 0));
    expect(h.items().map(({ w, h: height }) => [w, height])).toEqual([[150, 40], [60, 30], [90, 20]]);
  });

  it("stops the west handle at 10 with the right edge fixed", async () => {
    const h = await drawBoxes([item("a", { x: 100, y: 100, w: 100, h: 50, selected: true })], { scale: 2 });
    const west = h.root.querySelector<HTMLElement>('[data-handle="w"]')!;
    await drag(west, pointOf(west), path(pointOf(west), 190, 0));
    expect(h.items()[0]).toMatchObject({ x: 190, w: 10, h: 50, y: 100 });
  });

  it("puts the box back on Escape, which reaches nothing else", async () => {
    const h = await drawBoxes([item("a", { x: 100, y: 100, w: 100, h: 50, selected: true })]);
    const beneath = vi.fn();
    window.addEventListener("keydown", beneath);
    try {
      const se = h.root.querySelector<HTMLElement>('[data-handle="se"]')!;
      const before = h.items();
      await drag(se, pointOf(se), path(pointOf(se), 30, 20), { release: false });
      // shown resized, with its handles, while the items wait for the drag's end
      expect(shownRect(h, h.box("a")!)).toEqual([100, 100, 130, 70]);
      expect(shownRect(h, h.root.querySelector("[data-handles]")!)).toEqual([95, 95, 140, 80]);
      expect(h.items()).toBe(before);
      await userEvent.keyboard("{Escape}");
      expect(h.items()).toBe(before);
      expect(shownRect(h, h.box("a")!)).toEqual([100, 100, 100, 50]);
      expect(shownRect(h, h.root.querySelector("[data-handles]")!)).toEqual([95, 95, 110, 60]);
      expect(beneath).not.toHaveBeenCalled();
      // later moves of that press no longer follow
      await act(async () => {
        document.dispatchEvent(new PointerEvent("pointermove", { clientX: 900, clientY: 700, pointerId: 1, bubbles: true }));
      });
      await release({ x: 900, y: 700 });
      expect(h.items()[0]).toMatchObject({ w: 100, h: 50 });
    } finally {
      window.removeEventListener("keydown", beneath);
    }
  });

  it("puts a moved group back together on Escape, leaving no undo step", async () => {
    const h = await drawBoxes([item("a", { x: 50, y: 50, selected: true }), item("b", { x: 300, y: 50, selected: true })]);
    const from = pointOf(h.box("a")!);
    await drag(h.box("a")!, from, path(from, 60, 30), { release: false });
    expect(shownRect(h, h.box("b")!).slice(0, 2)).toEqual([360, 80]);
    await userEvent.keyboard("{Escape}");
    await release(offset(from, 60, 30));
    expect(h.items().map(({ x, y }) => [x, y])).toEqual([[50, 50], [300, 50]]);
    expect(["a", "b"].map((id) => shownRect(h, h.box(id)!).slice(0, 2))).toEqual([[50, 50], [300, 50]]);
    expect(h.store.getState().undoItems()).toBe(false);
  });

  it("shows a group drag live and makes it one change at the release", async () => {
    const h = await drawBoxes([
      item("a", { x: 50, y: 50, w: 100, h: 40, selected: true }),
      item("b", { x: 300, y: 50, w: 40, h: 30, selected: true }),
      item("c", { x: 300, y: 300, w: 60, h: 20 }),
    ]);
    const start = h.items();
    const from = pointOf(h.box("a")!);
    // a drag slower than the undo merge window still leaves one step
    await drag(h.box("a")!, from, path(from, 20, -5), { release: false });
    h.clock.now += 2000;
    await act(async () => {
      document.dispatchEvent(new PointerEvent("pointermove", { clientX: from.x + 30, clientY: from.y + 10, pointerId: 1, bubbles: true }));
    });
    expect(h.items()).toBe(start);
    expect(["a", "b", "c"].map((id) => shownRect(h, h.box(id)!))).toEqual([
      [80, 60, 100, 40],
      [330, 60, 40, 30],
      [300, 300, 60, 20],
    ]);
    expect(h.root.querySelectorAll("[data-handles]")).toHaveLength(2);
    // a moving group is drawn without its glow and its handles, and gets them back, around the
    // boxes where they stand, at the release
    const glow = () => getComputedStyle(h.box("a")!.querySelector(".qorvel-glow")!).display;
    const frames = () => [...h.root.querySelectorAll("[data-handles]")].map((frame) => getComputedStyle(frame).display);
    expect(glow()).toBe("none");
    expect(frames()).toEqual(["none", "none"]);
    await release(offset(from, 30, 10));
    expect(frames()).not.toContain("none");
    for (const frame of h.root.querySelectorAll("[data-handles]")) {
      const [x, y] = shownRect(h, frame);
      expect([[75, 55], [325, 55]]).toContainEqual([x, y]);
    }
    expect(h.items().map(({ x, y }) => [x, y])).toEqual([[80, 60], [330, 60], [300, 300]]);
    expect(shownRect(h, h.box("b")!)).toEqual([330, 60, 40, 30]);
    expect(glow()).not.toBe("none");
    h.clock.now += 2000;
    expect(h.store.getState().undoItems()).toBe(true);
    expect(h.items()).toBe(start);
    expect(h.store.getState().undoItems()).toBe(false);
  });

  it("carries the toolbar with a single box's drag", async () => {
    const h = await drawBoxes([item("a", { x: 50, y: 100, selected: true })], { lang: "EN" });
    const bar = () => h.root.querySelector<HTMLElement>("[role=toolbar]")!;
    const from = pointOf(h.box("a")!);
    await drag(h.box("a")!, from, path(from, 40, -70), { release: false });
    // near the page's top the bar goes below the box
    expect(shownRect(h, bar()).slice(0, 2)).toEqual([90, 30 + 40 + 6]);
    await release(offset(from, 40, -70));
    expect(h.items()[0]).toMatchObject({ x: 90, y: 30 });
    expect(shownRect(h, bar()).slice(0, 2)).toEqual([90, 76]);
  });

  it("ends a drag when the window loses the pointer", async () => {
    const h = await drawBoxes([item("a", { x: 50, y: 50 })]);
    const from = pointOf(h.box("a")!);
    await drag(h.box("a")!, from, path(from, 30, 0), { release: false });
    await act(async () => {
      window.dispatchEvent(new Event("blur"));
      document.dispatchEvent(new PointerEvent("pointermove", { clientX: from.x + 200, clientY: from.y, pointerId: 1, bubbles: true }));
    });
    expect(h.items()[0]!.x).toBe(80);
  });

  it("starts an additive band after 3 px of Shift travel, else selects additively", async () => {
    const onStartBand = vi.fn();
    const h = await drawBoxes([item("a", { x: 50, y: 50 }), item("b", { x: 300, y: 50, selected: true })], { onStartBand });
    const from = pointOf(h.box("a")!);
    await drag(h.box("a")!, from, [offset(from, 3, 2)], { shift: true });
    expect(onStartBand).not.toHaveBeenCalled();
    expect(selectedIds(h.items())).toEqual(["a", "b"]);
    await drag(h.box("a")!, from, [offset(from, 2, 0), offset(from, 0, 4), offset(from, 20, 20)], { shift: true });
    expect(onStartBand).toHaveBeenCalledExactlyOnceWith(from.x, from.y, 1, expect.objectContaining({ clientX: from.x, clientY: from.y + 4 }));
    expect(selectedIds(h.items())).toEqual(["a", "b"]);
    expect(h.items()[0]).toMatchObject({ x: 50, y: 50 });
  });
});

describe("window keys", () => {
  it("deletes the selected boxes with Delete or Backspace, not the page", async () => {
    const h = await drawBoxes([item("a", { selected: true }), item("b"), item("c", { selected: true })]);
    await userEvent.keyboard("{Delete}");
    expect(h.items().map((e) => e.id)).toEqual(["b"]);
    await settle(() => h.store.getState().setItems((l) => l.map((e) => ({ ...e, selected: true }))));
    await userEvent.keyboard("{Backspace}");
    expect(h.items()).toEqual([]);
    expect(h.store.getState().pages).toHaveLength(1);
  });

  it("deletes the current page with Delete alone when nothing is selected, never with Backspace", async () => {
    const h = await drawBoxes([item("a")], { pageIds: ["page-1", "page-2"] });
    await userEvent.keyboard("{Backspace}");
    expect(h.store.getState().pages).toHaveLength(2);
    await settle(() => h.store.setState({ translating: true }));
    await userEvent.keyboard("{Delete}");
    expect(h.store.getState().pages).toHaveLength(2);
    await settle(() => h.store.setState({ translating: false }));
    await userEvent.keyboard("{Delete}");
    expect(h.store.getState().pages.map((p) => p.id)).toEqual(["page-2"]);
  });

  it("deletes nothing while the set-up dialog is open", async () => {
    const h = await drawBoxes([item("a")]);
    void h.store.getState().setupTranslate();
    await settle();
    expect(h.store.getState().openDialog).not.toBeNull();
    await act(async () => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Delete", bubbles: true }));
    });
    expect(h.store.getState().pages).toHaveLength(1);
  });

  it("deselects with Escape and undoes with Ctrl+Z, but not from a text field", async () => {
    const h = await drawBoxes([item("a", { selected: true }), item("b", { selected: true })]);
    await userEvent.keyboard("{Escape}");
    expect(selectedIds(h.items())).toEqual([]);
    await userEvent.click(h.root.querySelector<HTMLElement>("[data-testid=outside-field]")!);
    await userEvent.keyboard("{Control>}z{/Control}");
    expect(selectedIds(h.items())).toEqual([]);
    (document.activeElement as HTMLElement).blur();
    await userEvent.keyboard("{Control>}z{/Control}");
    expect(selectedIds(h.items())).toEqual(["a", "b"]);
  });
});
