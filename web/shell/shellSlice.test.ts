import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setTransport } from "./bridge";
import { createAppStore } from "./store";
import { FakeTransport } from "../testing/fakeTransport";
import { memoryStorage } from "../testing/memoryStorage";

let transport: FakeTransport;
let storage: ReturnType<typeof memoryStorage>;

function start(entries: Record<string, string> = {}) {
  storage = memoryStorage(entries);
  vi.stubGlobal("localStorage", storage);
  return createAppStore();
}

const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  transport = new FakeTransport();
  setTransport(transport);
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("start values", () => {
  it.each([
    [{}, { uiLang: "KO", lang: "KO", syncAppLang: true, sidebarW: 400 }],
    [
      { qorvel_ui_lang: "EN", qorvel_lang: "JP", qorvel_sync_app_lang: "false" },
      { uiLang: "EN", lang: "KO", syncAppLang: false, sidebarW: 400 },
    ],
    [{ qorvel_ui_lang: "jp", qorvel_sync_app_lang: "yes" }, { uiLang: "KO", lang: "KO", syncAppLang: false, sidebarW: 400 }],
  ])("storage %j", (entries, expected) => {
    const state = start(entries).getState();
    expect(state).toMatchObject({ ...expected, isOverlay: false, resizing: false });
  });

  it("restoreLang takes only one of the three codes from storage", () => {
    const a = start({ qorvel_lang: "JP" });
    a.getState().restoreLang();
    expect(a.getState().lang).toBe("JP");
    const b = start({ qorvel_lang: "french" });
    b.getState().restoreLang();
    expect(b.getState().lang).toBe("KO");
  });
});

describe("language operations", () => {
  it("setUiLang stores the code and reports it in lower case, ignoring a failure", async () => {
    transport.answer("set_user_lang", new Error("boom"));
    const store = start();
    store.getState().setUiLang("JP");
    await flush();
    expect(store.getState().uiLang).toBe("JP");
    expect(storage.data.get("qorvel_ui_lang")).toBe("JP");
    expect(transport.callsOf("set_user_lang")).toEqual([{ lang: "jp" }]);
  });

  it.each([
    ["JP", "JP", "jp"],
    [undefined, "KO", "ko"],
    ["garbage", "KO", "ko"],
  ])("switching the sync on with %j stored as target gives UI %s", (storedLang, uiLang, reported) => {
    const store = start({
      qorvel_sync_app_lang: "false",
      qorvel_ui_lang: "EN",
      ...(storedLang === undefined ? {} : { qorvel_lang: storedLang }),
    });
    store.getState().setSyncAppLang(true);
    expect(store.getState()).toMatchObject({ syncAppLang: true, uiLang });
    expect(storage.data.get("qorvel_sync_app_lang")).toBe("true");
    expect(storage.data.get("qorvel_ui_lang")).toBe(uiLang);
    expect(transport.callsOf("set_user_lang")).toEqual([{ lang: reported }]);
  });

  it("switching the sync off leaves the UI language alone", () => {
    const store = start({ qorvel_ui_lang: "EN", qorvel_lang: "JP" });
    store.getState().setSyncAppLang(false);
    expect(store.getState()).toMatchObject({ syncAppLang: false, uiLang: "EN" });
    expect(storage.data.get("qorvel_sync_app_lang")).toBe("false");
    expect(transport.callsOf("set_user_lang")).toEqual([]);
  });

  it.each([
    [true, "JP", "JP", [{ lang: "jp" }]],
    [false, "JP", "EN", []],
  ])("handleLangChange with sync %s", (sync, code, uiLang, reports) => {
    const store = start({ qorvel_ui_lang: "EN", qorvel_sync_app_lang: String(sync) });
    store.getState().handleLangChange(code as "JP");
    expect(store.getState()).toMatchObject({ lang: code, uiLang });
    expect(storage.data.get("qorvel_lang")).toBe(code);
    expect(transport.callsOf("set_user_lang")).toEqual(reports);
  });

  it("changing the UI language never changes the translation target", () => {
    const store = start({ qorvel_lang: "EN" });
    store.getState().restoreLang();
    store.getState().setUiLang("JP");
    expect(store.getState().lang).toBe("EN");
    expect(storage.data.get("qorvel_lang")).toBe("EN");
  });
});

describe("docking switch", () => {
  it("flips the flag and reports it; a refusal is only logged", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    transport.answer("set_lens_active", (args: Record<string, unknown>) =>
      args.active === false ? new Error("no window") : null,
    );
    const store = start();
    store.getState().toggleDocking();
    store.getState().toggleDocking();
    await flush();
    expect(store.getState().isDockingEnabled).toBe(false);
    expect(transport.callsOf("set_lens_active")).toEqual([{ active: true }, { active: false }]);
    expect(error).toHaveBeenCalledWith("[Docking] toggle failed:", "no window");
  });
});

describe("capture folder", () => {
  it.each([
    [{}, ""],
    [{ qorvel_capture_path: "/home/u/shots" }, "/home/u/shots"],
  ])("starts from storage %o as %j", (entries, path) => {
    expect(start(entries).getState().capturePath).toBe(path);
  });

  it("keeps every change at once, the empty text included", () => {
    const store = start();
    for (const typed of ["/", "/t", "/tm", "/tmp", ""]) {
      store.getState().setCapturePath(typed);
      expect(storage.data.get("qorvel_capture_path")).toBe(typed);
      expect(store.getState().capturePath).toBe(typed);
    }
  });
});
