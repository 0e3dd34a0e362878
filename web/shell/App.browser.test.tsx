import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { userEvent } from "vitest/browser";
import { App } from "./App";
import { setTransport } from "./bridge";
import { AppStoreProvider, createAppStore, type AppStore } from "./store";
import { FakeTransport } from "../testing/fakeTransport";
import { render, settle, unmountAll } from "../testing/render";

let transport: FakeTransport;

beforeEach(() => {
  localStorage.clear();
  transport = new FakeTransport().answer("shell:window.is_maximized", false);
  setTransport(transport);
});

afterEach(async () => {
  await unmountAll();
  localStorage.clear();
});

async function start(label: string | Error, stored: Record<string, string> = {}) {
  for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
  transport.label = label;
  const store = createAppStore();
  const root = await render(
    <AppStoreProvider store={store}>
      <App />
    </AppStoreProvider>,
  );
  await settle();
  const find = (id: string) => root.querySelector<HTMLElement>(`[data-testid="${id}"]`);
  return { root, store, find };
}

/** The reports every window sends once at start. */
function startReports() {
  return transport.calls
    .filter((c) => ["set_user_lang", "update_sidebar_width", "set_user_jwt", "set_boxes_active"].includes(c.name))
    .map((c) => [c.name, c.args]);
}

describe("window label", () => {
  it.each([
    ["overlay", {}, false, [["set_user_lang", { lang: "ko" }], ["set_boxes_active", { active: false }], ["update_sidebar_width", { width: 400 }], ["set_user_jwt", { jwt: null }]]],
    ["overlay", { qorvel_ui_lang: "JP" }, false, [["set_user_lang", { lang: "jp" }], ["set_boxes_active", { active: false }], ["update_sidebar_width", { width: 400 }], ["set_user_jwt", { jwt: null }]]],
    ["main", { qorvel_ui_lang: "EN" }, true, [["set_user_lang", { lang: "en" }], ["set_boxes_active", { active: false }], ["update_sidebar_width", { width: 400 }], ["set_user_jwt", { jwt: null }]]],
    [new Error("no label"), {}, true, [["set_user_lang", { lang: "ko" }], ["set_boxes_active", { active: false }], ["update_sidebar_width", { width: 400 }], ["set_user_jwt", { jwt: null }]]],
  ] as const)("label %s with %j: frame %s, reports sent once", async (label, stored, frame, reports) => {
    const { find } = await start(label, stored);
    expect(find("frame") !== null).toBe(frame);
    expect(find("title-bar") !== null).toBe(frame);
    expect(find("overlay-layer") !== null).toBe(!frame);
    expect(startReports()).toEqual(reports);
  });

  it("the overlay is transparent, lets the pointer through and shows only its hint", async () => {
    const { find, root } = await start("overlay");
    const layer = find("overlay-layer")!;
    expect(getComputedStyle(layer).pointerEvents).toBe("none");
    expect(getComputedStyle(layer).backgroundColor).toBe("rgba(0, 0, 0, 0)");
    expect(root.textContent).toBe("🎯 도킹 모드 활성메인 윈도우를 이동하면 이 영역이 따라옵니다");
  });

  it("restores the translation language at start, without touching the UI language", async () => {
    const { store } = await start("main", { qorvel_lang: "JP", qorvel_ui_lang: "EN" });
    expect(store.getState()).toMatchObject({ lang: "JP", uiLang: "EN" });
  });
});

describe("frame", () => {
  it("lays out the title band, the viewer, the splitter and a 400 px work panel", async () => {
    const { find } = await start("main");
    const frame = find("frame")!;
    expect(getComputedStyle(frame).paddingTop).toBe("28px");
    expect(find("work-panel")!.getBoundingClientRect().width).toBe(400);
    expect(find("splitter")!.getBoundingClientRect().width).toBe(12);
    const viewer = find("viewer-area")!.getBoundingClientRect();
    expect(viewer.top).toBe(28);
    expect(viewer.width).toBe(frame.getBoundingClientRect().width - 412);
  });

  it.each([
    [{ scanOn: false, isDockingEnabled: false }, "rgb(10, 13, 18)"],
    [{ scanOn: true, isDockingEnabled: false }, "rgba(10, 13, 18, 0)"],
    [{ scanOn: false, isDockingEnabled: true }, "rgba(10, 13, 18, 0)"],
  ])("background with %j", async (flags, color) => {
    const { find, store } = await start("main");
    await settle(() => store.setState(flags));
    const frame = find("frame")!;
    expect(frame.style.backgroundColor).toBe(color);
    expect(getComputedStyle(frame).transition).toContain("0.5s ease-in-out");
  });

  it("the dock button switches docking, turns the frame transparent and tells the shell", async () => {
    const { find, store } = await start("main");
    await settle(() => userEvent.click(find("dock-button")!));
    expect(store.getState().isDockingEnabled).toBe(true);
    expect(find("frame")!.style.backgroundColor).toBe("rgba(10, 13, 18, 0)");
    expect(find("dock-button")!.textContent).toBe("도킹 ON");
    expect(transport.callsOf("set_lens_active")).toEqual([{ active: true }]);
  });

  it("title bar texts follow the UI language", async () => {
    const { find, store } = await start("main");
    expect(find("dock-button")!.textContent).toBe("도킹 OFF");
    await settle(() => store.getState().setUiLang("EN"));
    expect(find("dock-button")!.textContent).toBe("Dock OFF");
    await settle(() => store.getState().handleLangChange("JP"));
    expect(find("dock-button")!.textContent).toBe("ドック OFF");
    expect(transport.callsOf("set_user_lang")).toEqual([{ lang: "ko" }, { lang: "en" }, { lang: "jp" }]);
  });

  it("reports a new access token and its removal", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { store } = await start("main");
    await settle(() => store.getState().setAuth({ loading: false, session: { access_token: "tok-1", user: null }, user: null }));
    transport.answer("set_user_jwt", new Error("refused"));
    await settle(() => store.getState().setAuth({ loading: false, session: null, user: null }));
    expect(transport.callsOf("set_user_jwt")).toEqual([{ jwt: null }, { jwt: "tok-1" }, { jwt: null }]);
    expect(error).toHaveBeenCalledWith("[Auth] set_user_jwt failed:", "refused");
  });
});

describe("splitter", () => {
  function pointer(target: EventTarget, type: string, clientX: number) {
    const init = { clientX, clientY: 300, pointerId: 1, pointerType: "mouse", isPrimary: true, button: 0, buttons: 1, bubbles: true, cancelable: true };
    target.dispatchEvent(new PointerEvent(type, init));
  }

  async function press(store: AppStore, splitter: HTMLElement) {
    await settle(() => pointer(splitter, "pointerdown", splitter.getBoundingClientRect().left + 6));
    expect(store.getState().resizing).toBe(true);
  }

  async function drag(store: AppStore, splitter: HTMLElement, panelWidths: number[]) {
    await press(store, splitter);
    for (const w of panelWidths) await settle(() => pointer(window, "pointermove", window.innerWidth - w));
    await settle(() => pointer(window, "pointerup", 0));
    expect(store.getState().resizing).toBe(false);
  }

  it.each([
    [[301], 301],
    [[699], 699],
    [[300], 400],
    [[700], 400],
    [[500, 700], 500],
    [[500, 300, 250], 500],
  ])("dragging to %j leaves the panel %d wide", async (widths, final) => {
    const { find, store } = await start("main");
    await drag(store, find("splitter")!, widths);
    expect(store.getState().sidebarW).toBe(final);
    expect(find("work-panel")!.getBoundingClientRect().width).toBe(final);
  });

  it("a kept move is reported once, an ignored one not at all, moves after release not at all", async () => {
    const { find, store } = await start("main");
    await drag(store, find("splitter")!, [450, 700]);
    await settle(() => pointer(window, "pointermove", window.innerWidth - 500));
    expect(transport.callsOf("update_sidebar_width")).toEqual([{ width: 400 }, { width: 450 }]);
  });

  it.each([
    ["a cancelled pointer", () => pointer(window, "pointercancel", 0)],
    ["the window losing focus", () => window.dispatchEvent(new Event("blur"))],
  ])("%s ends the drag, and later moves change nothing", async (_, end) => {
    const { find, store } = await start("main");
    const splitter = find("splitter")!;
    await press(store, splitter);
    await settle(() => pointer(window, "pointermove", window.innerWidth - 520));
    await settle(end);
    expect(store.getState().resizing).toBe(false);
    await settle(() => pointer(window, "pointermove", window.innerWidth - 610));
    expect(store.getState().sidebarW).toBe(520);
    expect(splitter.className).toContain("bg-transparent");
    await drag(store, splitter, [480]);
    expect(store.getState().sidebarW).toBe(480);
  });

  it("starts at 400 whatever width the panel had before", async () => {
    const first = await start("main");
    await drag(first.store, first.find("splitter")!, [600]);
    await unmountAll();
    const again = await start("main");
    expect(again.store.getState().sidebarW).toBe(400);
    expect(again.find("work-panel")!.getBoundingClientRect().width).toBe(400);
  });
});
