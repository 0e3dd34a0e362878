import { afterEach, describe, expect, it } from "vitest";
import { userEvent } from "vitest/browser";
import { AppStoreProvider } from "../../shell/store";
import { I18nProvider } from "../../shell/I18nContext";
import type { LangCode } from "../../shell/i18n";
import { render, settle, unmountAll } from "../../testing/render";
import { until } from "./testing/until";
import type { PageItem } from "../model/records";
import { BOX_OPACITY_KEY, OPACITY_LINKED_KEY, TEXT_OPACITY_KEY } from "./opacity";
import { PageExtractList } from "./PageExtractList";
import { storeWith } from "./testing/harness";
import { item, selectedIds } from "./testing/items";

afterEach(async () => {
  await unmountAll();
  localStorage.clear();
});

async function list(items: PageItem[], lang: LangCode = "EN") {
  const { store } = storeWith(items);
  const root = await render(
    <AppStoreProvider store={store}>
      <I18nProvider uiLang={lang} setUiLang={() => {}}>
        <div style={{ width: 420 }}>
          <PageExtractList toolsAvailable />
        </div>
      </I18nProvider>
    </AppStoreProvider>,
  );
  const items$ = () => store.getState().pageItemsMap["page-1"] ?? [];
  const row = (id: string) => root.querySelector<HTMLElement>(`[data-row-id="${id}"]`)!;
  const button = (title: string) => root.querySelector<HTMLElement>(`[title="${title}"]`)!;
  const click = async (id: string, key?: "Shift" | "Control") => {
    if (key) await userEvent.keyboard(`{${key}>}`);
    await userEvent.click(row(id).querySelector("[data-row-text]")!);
    if (key) await userEvent.keyboard(`{/${key}}`);
  };
  return { store, root, items: items$, row, button, click };
}

const six = () => ["r1", "r2", "r3", "r4", "r5", "r6"].map((id, i) => item(id, { translated: `line ${i + 1}`, x: i * 10, w: 50, h: 20 }));

describe("rows", () => {
  it("shows the position, the original line when it differs, and the text fallbacks", async () => {
    const l = await list([
      item("a", { original: "Hello", translated: "Hello" }),
      item("b", { original: "Hello", translated: "안녕" }),
      item("c", { original: "x", translated: "y", text: "edited" }),
      item("d"),
    ]);
    const shown = ["a", "b", "c", "d"].map((id) => [
      l.row(id).textContent!.match(/^#\d+/)![0],
      l.row(id).querySelector("[data-row-original]")?.textContent ?? null,
      l.row(id).querySelector("[data-row-text]")!.textContent,
    ]);
    expect(shown).toEqual([
      ["#1", null, "Hello"],
      ["#2", "Hello", "안녕"],
      ["#3", "x", "edited"],
      ["#4", null, "(empty)"],
    ]);
    expect(l.root.querySelector("[data-item-count]")!.textContent).toBe("4");
  });

  it("selects by click, Ctrl and Shift with the anchor", async () => {
    const l = await list(six());
    await l.click("r2");
    await l.click("r5", "Shift");
    expect(selectedIds(l.items())).toEqual(["r2", "r3", "r4", "r5"]);
    await l.click("r1", "Shift");
    expect(selectedIds(l.items())).toEqual(["r1", "r2"]);
    await l.click("r6", "Control");
    expect(selectedIds(l.items())).toEqual(["r1", "r2", "r6"]);
    await l.click("r6");
    expect(selectedIds(l.items())).toEqual([]);
    // the rows are drawn a render after the store's change
    await until(() => l.row("r1").dataset.selected === undefined, "the first row drawn deselected");
  });

  it("changes a row's font and visibility without selecting it; a double-click flips the box", async () => {
    const l = await list([item("a", { fontSize: 71 })]);
    await userEvent.click(l.row("a").querySelector<HTMLElement>('[title="Larger font"]')!);
    await userEvent.click(l.row("a").querySelector<HTMLElement>('[title="Larger font"]')!);
    expect(l.items()[0]).toMatchObject({ fontSize: 72, selected: false });
    await until(() => l.row("a").querySelector("[data-row-font]")!.textContent === "72", "the row drawn with font 72");
    await userEvent.click(l.row("a").querySelector<HTMLElement>('[title="Hide from canvas (kept in list)"]')!);
    expect(l.items()[0]).toMatchObject({ visible: false, selected: false });
    const showAgain = () => l.row("a").querySelector<HTMLElement>('[title="Show on canvas again"]');
    await until(() => showAgain() !== null, "the row drawn hidden");
    await userEvent.click(showAgain()!);
    await until(() => l.row("a").querySelector('[title="Hide from canvas (kept in list)"]') !== null, "the row drawn shown");
    await userEvent.dblClick(l.row("a").querySelector("[data-row-text]")!);
    expect(l.items()[0]!.visible).toBe(false);
  });

  it("scrolls the first selected row into view", async () => {
    const many = Array.from({ length: 80 }, (_, i) => item(`m${i}`, { translated: `line ${i}` }));
    const l = await list(many);
    const rows = l.root.querySelector<HTMLElement>("[data-rows]")!;
    expect(rows.scrollTop).toBe(0);
    await settle(() => l.store.getState().setItems((current) => current.map((e) => ({ ...e, selected: e.id === "m70" }))));
    await until(() => {
      const box = rows.getBoundingClientRect();
      const r = l.row("m70").getBoundingClientRect();
      return r.top >= box.top - 1 && r.bottom <= box.bottom + 1;
    });
    expect(l.root.querySelector<HTMLElement>("[data-extract-list]")!.getBoundingClientRect().height).toBeLessThanOrEqual(
      window.innerHeight * 0.42 + 1,
    );
    // rows that come selected with the change that adds them are scrolled to once drawn
    const added = Array.from({ length: 40 }, (_, i) => item(`n${i}`, { translated: `new ${i}`, selected: i === 39 }));
    await settle(() => l.store.getState().setItems((current) => [...current.map((e) => ({ ...e, selected: false })), ...added]));
    await until(() => {
      const box = rows.getBoundingClientRect();
      const r = l.row("n39")?.getBoundingClientRect();
      return r !== undefined && r.top >= box.top - 1 && r.bottom <= box.bottom + 1;
    });
  });
});

describe("bulk bar", () => {
  it("applies the font field at every change, clamped to 6..72", async () => {
    const l = await list([item("a", { selected: true, fontSize: 20 }), item("b", { selected: true, fontSize: 30 }), item("c")]);
    const field = l.root.querySelector<HTMLInputElement>("[data-bulk-bar] input")!;
    expect(field.value).toBe("");
    expect(field.title).toBe("Selected items have different fonts — input applies to all");
    await userEvent.click(field);
    await userEvent.keyboard("1");
    expect(l.items().map((e) => e.fontSize)).toEqual([6, 6, 14]);
    await userEvent.keyboard("00");
    expect(l.items().map((e) => e.fontSize)).toEqual([72, 72, 14]);
    await userEvent.keyboard("{Backspace}");
    expect(l.items().map((e) => e.fontSize)).toEqual([10, 10, 14]);
    await userEvent.keyboard("{Control>}a{/Control}x");
    expect(l.items().map((e) => e.fontSize)).toEqual([10, 10, 14]);
  });

  it("resizes about the centre, sets widths keeping the ratio, and stops at 10", async () => {
    const l = await list([item("a", { selected: true, x: 0, y: 0, w: 50, h: 20 }), item("b", { selected: true, x: 100, y: 0, w: 10, h: 10 })]);
    await userEvent.click(l.button("Shrink box (−1px)"));
    expect(l.items().map(({ x, y, w, h }) => [x, y, w, h])).toEqual([[1, 1, 48, 18], [100, 0, 10, 10]]);
    const width = l.root.querySelectorAll<HTMLInputElement>("[data-bulk-bar] input")[1]!;
    await userEvent.click(width);
    // every keystroke applies, and the ratio is the one from before the typing ("9" alone would squash it)
    await userEvent.keyboard("{Control>}a{/Control}96");
    expect(l.items().map(({ w, h }) => [w, h])).toEqual([[96, 36], [96, 96]]);
    expect(l.items()[0]!.x + l.items()[0]!.w / 2).toBe(25);
    await userEvent.keyboard("{Control>}a{/Control}5");
    expect(l.items().map(({ w, h }) => [w, h])).toEqual([[10, 10], [10, 10]]);
    await userEvent.click(l.button("Grow box (+1px)"));
    expect(l.items().map(({ w, h }) => [w, h])).toEqual([[12, 12], [12, 12]]);
  });

  it("hides and shows, deletes, deselects and selects all", async () => {
    const l = await list([item("a", { selected: true }), item("b", { selected: true, visible: false }), item("c")]);
    await userEvent.click(l.button("Show all selected"));
    expect(l.items().map((e) => e.visible)).toEqual([true, true, true]);
    await userEvent.click(l.button("Hide all selected"));
    expect(l.items().map((e) => e.visible)).toEqual([false, false, true]);
    await userEvent.click(l.button("Deselect (ESC)"));
    expect(selectedIds(l.items())).toEqual([]);
    expect(getComputedStyle(l.root.querySelector("[data-bulk-bar]")!).visibility).toBe("hidden");
    await userEvent.click(l.button("Select/deselect all 3 items"));
    expect(selectedIds(l.items())).toEqual(["a", "b", "c"]);
    expect(l.root.querySelector("[data-bulk-bar]")!.textContent).toContain("3 selected");
    await userEvent.click(l.button("Select/deselect all 3 items"));
    expect(selectedIds(l.items())).toEqual([]);
    await l.click("b");
    await userEvent.click(l.button("Delete all selected"));
    expect(l.items().map((e) => e.id)).toEqual(["a", "c"]);
  });

  it("makes each change one undo step", async () => {
    const l = await list([item("a", { selected: true, fontSize: 10 })]);
    await userEvent.click(l.button("Larger font (+1)"));
    expect(l.items()[0]!.fontSize).toBe(11);
    expect(l.store.getState().undoItems()).toBe(true);
    expect(l.items()[0]!.fontSize).toBe(10);
  });
});

describe("opacities and tools", () => {
  it("moves both opacities while linked, keeps them apart once unlinked, and stores them", async () => {
    const l = await list([item("a")]);
    const [boxSlider, textSlider] = [...l.root.querySelectorAll<HTMLInputElement>("input[type=range]")];
    await userEvent.fill(boxSlider!, "0.5");
    expect([l.store.getState().boxOpacity, l.store.getState().textOpacity]).toEqual([0.5, 0.5]);
    await userEvent.click(l.button("Linked — click to unlink"));
    expect([l.store.getState().boxOpacity, l.store.getState().textOpacity]).toEqual([0.5, 0.5]);
    await userEvent.fill(textSlider!, "0.2");
    expect([l.store.getState().boxOpacity, l.store.getState().textOpacity]).toEqual([0.5, 0.2]);
    expect([localStorage.getItem(BOX_OPACITY_KEY), localStorage.getItem(TEXT_OPACITY_KEY), localStorage.getItem(OPACITY_LINKED_KEY)]).toEqual(["0.5", "0.2", "false"]);
    // the percentage field shows the opacity and hands back the typed percentage
    const percents = [...l.root.querySelectorAll<HTMLElement>("[role=button]")].map((el) => el.textContent);
    expect(percents).toEqual(["50%", "20%"]);
    await userEvent.click(l.root.querySelectorAll<HTMLElement>("[role=button]")[0]!);
    await userEvent.keyboard("35{Enter}");
    expect(l.store.getState().boxOpacity).toBe(0.35);
    expect(l.button("Independent — click to link").textContent).toBe("Independent");
  });

  it("switches the box tool on and off", async () => {
    const l = await list([item("a")]);
    await userEvent.click(l.button("Create text box — drag to add new box and type text"));
    expect(l.store.getState().extractToolMode).toBe("box");
    await userEvent.click(l.button("Exit tool"));
    expect(l.store.getState().extractToolMode).toBe("none");
    expect(l.root.querySelector('[title="Exit tool"]')).toBeNull();
  });

  it.each([
    ["KO", "추출 결과", "Ctrl=다중 · Shift=범위 · 더블클릭=박스"],
    ["JP", "抽出結果", "Ctrl=複数 · Shift=範囲 · ダブルクリック=ボックス"],
  ] as const)("speaks %s", async (lang, heading, hint) => {
    const l = await list([item("a")], lang);
    expect(l.root.querySelector("h3")!.textContent).toContain(heading);
    expect(l.root.textContent).toContain(hint);
  });
});
