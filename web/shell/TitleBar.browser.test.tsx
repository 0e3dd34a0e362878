import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { userEvent } from "vitest/browser";
import { setTransport } from "./bridge";
import { I18nProvider } from "./I18nContext";
import type { LangCode } from "./i18n";
import { TitleBar } from "./TitleBar";
import { FakeTransport } from "../testing/fakeTransport";
import { render, settle, unmountAll } from "../testing/render";

let transport: FakeTransport;

beforeEach(() => {
  transport = new FakeTransport().answer("shell:window.is_maximized", false);
  setTransport(transport);
});

afterEach(unmountAll);

async function drawBar(options: { lang?: LangCode; docking?: boolean } = {}) {
  const onOpenSettings = vi.fn();
  const onToggleDocking = vi.fn();
  const root = await render(
    <I18nProvider uiLang={options.lang ?? "KO"} setUiLang={() => {}}>
      <TitleBar
        onOpenSettings={onOpenSettings}
        onToggleDocking={onToggleDocking}
        isDockingEnabled={options.docking}
        leftOfSettings={<span data-testid="slot">slot</span>}
      />
    </I18nProvider>,
  );
  await settle();
  const get = (id: string) => root.querySelector<HTMLElement>(`[data-testid="${id}"]`)!;
  return { root, get, onOpenSettings, onToggleDocking };
}

function windowActions() {
  return transport.callsOf("window_action").map((a) => a.action);
}

describe("TitleBar window buttons", () => {
  it.each([
    ["minimize-button", "minimize"],
    ["close-button", "close"],
  ])("%s sends window_action %s", async (id, action) => {
    const { get } = await drawBar();
    await settle(() => userEvent.click(get(id)));
    expect(windowActions()).toEqual([action]);
  });

  /** The colour a CSS colour paints on a transparent pixel, as 0..255 channels. */
  function painted(color: string): number[] {
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 1;
    const context = canvas.getContext("2d")!;
    context.fillStyle = color;
    context.fillRect(0, 0, 1, 1);
    return [...context.getImageData(0, 0, 1, 1).data];
  }

  it.each([
    ["minimize-button", [255, 255, 255, 13]],
    ["maximize-button", [255, 255, 255, 13]],
    ["close-button", [228, 0, 20, 204]],
  ])("%s under the pointer paints %j", async (id, expected) => {
    const { get } = await drawBar();
    await settle(() => userEvent.hover(get(id)));
    await vi.waitFor(() => {
      const channels = painted(getComputedStyle(get(id)).backgroundColor);
      channels.forEach((c, i) => expect(Math.abs(c - expected[i]!)).toBeLessThanOrEqual(2));
    }, { timeout: 15_000 });
  });

  it("maximise flips only after window_action has answered", async () => {
    let answer!: () => void;
    transport.answer("window_action", () => new Promise<null>((resolve) => (answer = () => resolve(null))));
    const { get } = await drawBar();
    const button = get("maximize-button");
    await settle(() => userEvent.click(button));
    expect(windowActions()).toEqual(["maximize"]);
    expect(button.dataset.maximized).toBe("false");
    answer();
    await settle();
    expect(button.dataset.maximized).toBe("true");

    await settle(() => userEvent.click(button));
    answer();
    await settle();
    expect(windowActions()).toEqual(["maximize", "unmaximize"]);
    expect(button.dataset.maximized).toBe("false");
  });

  it("a refused window_action leaves the state alone", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    transport.answer("window_action", new Error("window not found"));
    const { get } = await drawBar();
    await settle(() => userEvent.click(get("maximize-button")));
    expect(get("maximize-button").dataset.maximized).toBe("false");
  });

  it("starts from the shell's maximised state and asks again on every resize", async () => {
    transport.answer("shell:window.is_maximized", true);
    const { get } = await drawBar();
    expect(get("maximize-button").dataset.maximized).toBe("true");
    await settle(() => userEvent.click(get("maximize-button")));
    expect(windowActions()).toEqual(["unmaximize"]);
    expect(get("maximize-button").dataset.maximized).toBe("false");

    transport.answer("shell:window.is_maximized", true);
    await settle(() => window.dispatchEvent(new Event("resize")));
    expect(get("maximize-button").dataset.maximized).toBe("true");

    transport.answer("shell:window.is_maximized", new Error("no window"));
    await settle(() => window.dispatchEvent(new Event("resize")));
    expect(get("maximize-button").dataset.maximized).toBe("true");
    expect(transport.callsOf("shell:window.is_maximized")).toHaveLength(3);
  });

  it("the drag region moves the window once the pointer travels, a double press toggles maximize", async () => {
    const { get } = await drawBar();
    const region = get("drag-region");
    const shellCalls = () => transport.calls.map((c) => c.name).filter((n) => n !== "shell:window.is_maximized");
    const at = (type: string, x: number, extra: MouseEventInit = {}) =>
      new MouseEvent(type, { bubbles: true, screenX: x, screenY: 10, clientX: x, clientY: 10, ...extra });

    await settle(() => userEvent.click(region, { position: { x: 300, y: 14 } }));
    expect(shellCalls()).toEqual([]);

    await settle(() => {
      region.dispatchEvent(at("mousedown", 300, { button: 0, buttons: 1, detail: 1 }));
      window.dispatchEvent(at("mousemove", 301, { buttons: 1 }));
      window.dispatchEvent(at("mousemove", 320, { buttons: 1 }));
      window.dispatchEvent(at("mousemove", 340, { buttons: 1 }));
    });
    expect(shellCalls()).toEqual(["shell:window.start_dragging"]);

    transport.calls.length = 0;
    await settle(() => {
      region.dispatchEvent(at("mousedown", 300, { button: 0, buttons: 1, detail: 1 }));
      window.dispatchEvent(at("mouseup", 300));
      window.dispatchEvent(at("mousemove", 340, { buttons: 0 }));
    });
    expect(shellCalls()).toEqual([]);

    await settle(() => userEvent.dblClick(region, { position: { x: 300, y: 14 } }));
    expect(shellCalls()).toEqual(["shell:window.toggle_maximize"]);
  });

  it("gear and dock call their handlers and send nothing themselves", async () => {
    const { get, onOpenSettings, onToggleDocking } = await drawBar();
    transport.calls.length = 0;
    await settle(() => userEvent.click(get("settings-button")));
    await settle(() => userEvent.click(get("dock-button")));
    expect(onOpenSettings).toHaveBeenCalledTimes(1);
    expect(onToggleDocking).toHaveBeenCalledTimes(1);
    expect(transport.calls).toEqual([]);
  });
});

describe("TitleBar texts", () => {
  it.each([
    ["KO", false, "도킹 OFF", "도킹 모드 OFF — 클릭하여 켜기", "설정"],
    ["EN", true, "Dock ON", "Docking ON — overlay area active above other windows", "Settings"],
    ["JP", false, "ドック OFF", "ドッキング OFF — クリックで有効化", "設定"],
    ["JP", true, "ドック ON", "ドッキング ON — 他のウィンドウの上に浮かぶエリアが有効", "設定"],
  ] as const)("%s with docking %s", async (lang, docking, label, tooltip, gear) => {
    const { get, root } = await drawBar({ lang, docking });
    expect(get("dock-button").textContent).toBe(label);
    expect(get("dock-button").title).toBe(tooltip);
    expect(get("settings-button").title).toBe(gear);
    expect(root.textContent).toContain("QORVEL");
    expect(root.textContent).toContain("MANGA TRANSLATOR");
  });

  it("the slot sits left of the gear", async () => {
    const { get } = await drawBar();
    const slot = get("slot").getBoundingClientRect();
    const gear = get("settings-button").getBoundingClientRect();
    expect(slot.right).toBeLessThanOrEqual(gear.left);
  });

  it("is fixed to the top edge, 28 px high, over the whole width", async () => {
    const { get } = await drawBar();
    const bar = get("title-bar").getBoundingClientRect();
    expect([bar.top, bar.left, bar.height, bar.width]).toEqual([0, 0, 28, window.innerWidth]);
    const dock = get("dock-button").getBoundingClientRect();
    expect(Math.abs(dock.left + dock.width / 2 - window.innerWidth / 2)).toBeLessThan(1);
  });
});
