import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { userEvent } from "vitest/browser";
import { AccountDialogs } from "../account/AccountDialogs";
import { parseAppSettings, setAppSettings } from "../shell/appSettings";
import { setTransport } from "../shell/bridge";
import { I18nProvider } from "../shell/I18nContext";
import type { LangCode } from "../shell/i18n";
import { AppStoreProvider, createAppStore, useAppStore, type AppStore } from "../shell/store";
import { FakeTransport } from "../testing/fakeTransport";
import { render, settle, unmountAll } from "../testing/render";
import { SettingsDialogRoot } from "./SettingsDialogRoot";

let transport: FakeTransport;
let store: AppStore;

function Root() {
  const uiLang = useAppStore((s) => s.uiLang);
  const setUiLang = useAppStore((s) => s.setUiLang);
  return (
    <I18nProvider uiLang={uiLang} setUiLang={setUiLang}>
      <SettingsDialogRoot />
      <AccountDialogs />
    </I18nProvider>
  );
}

async function mount(version: unknown = "1.4.2", uiLang: LangCode = "KO") {
  transport.answer("shell:app.version", version);
  localStorage.setItem("qorvel_ui_lang", uiLang);
  store = createAppStore();
  await render(
    <AppStoreProvider store={store}>
      <Root />
    </AppStoreProvider>,
  );
  await settle();
}

async function openSettings() {
  await settle(() => store.getState().setShowSettings(true));
  await vi.waitFor(() => expect(q("settings-box")).not.toBeNull(), { timeout: 15_000 });
}

const q = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`);
const aboutRows = () =>
  [...document.querySelectorAll<HTMLElement>('[data-testid="info-row"]')].map((row) => [...row.children].map((c) => c.textContent));

beforeEach(() => {
  localStorage.clear();
  transport = new FakeTransport();
  setTransport(transport);
  setAppSettings(
    parseAppSettings({
      website: "https://qorvel.example/",
      company_site: "https://tellwyn.example/",
      support_email: "help@qorvel.example",
      manual_download_url: "https://qorvel.example/download/Qorvel-Setup.exe",
    }),
  );
});

afterEach(async () => {
  await unmountAll();
  setAppSettings(null);
  localStorage.clear();
  vi.restoreAllMocks();
});

describe("SettingsModal", () => {
  it("asks the version once at mount, while closed, and counts itself as open only while shown", async () => {
    await mount();
    expect(transport.callsOf("shell:app.version")).toHaveLength(1);
    expect(q("settings-modal")).toBeNull();
    expect(transport.callsOf("set_modal_open")).toEqual([]);

    await openSettings();
    expect(transport.callsOf("set_modal_open")).toEqual([{ open: true }]);
    await settle(() => userEvent.click(q("settings-close")!));
    await vi.waitFor(() => expect(q("settings-modal")).toBeNull(), { timeout: 15_000 });
    expect(transport.callsOf("set_modal_open")).toEqual([{ open: true }, { open: false }]);
    expect(store.getState().showSettings).toBe(false);
    await openSettings();
    expect(transport.callsOf("shell:app.version")).toHaveLength(1);
  });

  it.each<[string, LangCode, unknown, string[][]]>([
    [
      "Korean with a version",
      "KO",
      "1.4.2",
      [
        ["Qorvel", "v1.4.2"],
        ["회사", "Tellwyn Co., Ltd."],
        ["웹사이트", "qorvel.example"],
        ["회사 사이트", "tellwyn.example"],
        ["문의", "help@qorvel.example"],
      ],
    ],
    [
      "English after a failed query",
      "EN",
      new Error("no version"),
      [
        ["Qorvel", "v?"],
        ["Company", "Tellwyn Co., Ltd."],
        ["Website", "qorvel.example"],
        ["Company site", "tellwyn.example"],
        ["Support", "help@qorvel.example"],
      ],
    ],
    [
      "Japanese",
      "JP",
      "2.0.0",
      [
        ["Qorvel", "v2.0.0"],
        ["会社", "Tellwyn Co., Ltd."],
        ["ウェブサイト", "qorvel.example"],
        ["会社サイト", "tellwyn.example"],
        ["お問い合わせ", "help@qorvel.example"],
      ],
    ],
  ])("about rows in %s", async (_, lang, version, rows) => {
    await mount(version, lang);
    await openSettings();
    expect(aboutRows()).toEqual(rows);
    expect(q("settings-maker")!.textContent).toContain(String(new Date().getFullYear()));
    expect(q("settings-maker")!.textContent).toContain("Tellwyn");
  });

  it("shows ... while the version is not yet known", async () => {
    transport.answer("shell:app.version", () => new Promise(() => {}));
    store = createAppStore();
    await render(
      <AppStoreProvider store={store}>
        <Root />
      </AppStoreProvider>,
    );
    await openSettings();
    expect(aboutRows()[0]).toEqual(["Qorvel", "..."]);
  });

  it.each([
    ["웹사이트", "https://qorvel.example/"],
    ["회사 사이트", "https://tellwyn.example/"],
    ["문의", "mailto:help@qorvel.example"],
  ])("%s opens %s through the shell; a refusal is logged with its reason and opens no window", async (label, url) => {
    await mount();
    await openSettings();
    const row = [...document.querySelectorAll<HTMLElement>('[data-testid="info-row"]')].find((r) => r.children[0]?.textContent === label)!;
    const button = row.querySelector("button")!;
    await settle(() => userEvent.click(button));
    expect(transport.callsOf("shell:opener.open_url")).toEqual([{ url }]);

    transport.answer("shell:opener.open_url", new Error("refused"));
    const opened = vi.spyOn(window, "open").mockImplementation(() => null);
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await settle(() => userEvent.click(button));
    await vi.waitFor(() => expect(error).toHaveBeenCalledWith("[Opener] open failed:", url, "refused"), { timeout: 15_000 });
    expect(opened).not.toHaveBeenCalled();
  });

  it("stores the capture folder at every keystroke and a cleared field as empty", async () => {
    await mount();
    await openSettings();
    const field = q("settings-capture-path") as HTMLInputElement;
    expect(field.placeholder).toBe("(비워두면 Downloads)");
    const seen: string[] = [];
    const unsubscribe = store.subscribe((s) => {
      if (seen.at(-1) !== s.capturePath) seen.push(s.capturePath);
    });
    await settle(() => userEvent.type(field, "/tmp/q"));
    unsubscribe();
    expect(seen).toEqual(["/", "/t", "/tm", "/tmp", "/tmp/", "/tmp/q"]);
    expect(localStorage.getItem("qorvel_capture_path")).toBe("/tmp/q");
    await settle(() => userEvent.clear(field));
    expect(localStorage.getItem("qorvel_capture_path")).toBe("");
    expect(store.getState().capturePath).toBe("");
  });

  it("switches the UI language at once; with the sync on the translation language stays", async () => {
    await mount();
    store.getState().handleLangChange("KO");
    await openSettings();
    expect(q("settings-title")!.textContent).toBe("설정");
    expect(q("settings-lang-KO")!.getAttribute("aria-pressed")).toBe("true");
    await settle(() => userEvent.click(q("settings-lang-EN")!));
    expect(q("settings-title")!.textContent).toBe("Settings");
    expect(q("settings-lang-EN")!.getAttribute("aria-pressed")).toBe("true");
    expect(store.getState()).toMatchObject({ uiLang: "EN", lang: "KO", syncAppLang: true });
    expect(transport.callsOf("set_user_lang").at(-1)).toEqual({ lang: "en" });
  });

  it("the switch flips the sync and moves its knob", async () => {
    await mount();
    await openSettings();
    const knob = () => q("settings-sync-knob")!.style.left;
    expect(knob()).toBe("18px");
    await settle(() => userEvent.click(q("settings-sync")!));
    expect(store.getState().syncAppLang).toBe(false);
    expect(knob()).toBe("2px");
  });

  it.each([
    ["the cross", "settings-x"],
    ["the backdrop", "settings-modal"],
  ])("%s closes the dialog; a click inside the box does not", async (_, id) => {
    await mount();
    await openSettings();
    await settle(() => userEvent.click(q("settings-about")!));
    expect(store.getState().showSettings).toBe(true);
    const target = q(id)!;
    if (id === "settings-modal") await settle(() => userEvent.click(target, { position: { x: 5, y: 5 } }));
    else await settle(() => userEvent.click(target));
    expect(store.getState().showSettings).toBe(false);
  });

  it.each([
    ["the contact form's backdrop closes both", "contact-modal", false],
    ["the contact form's cross closes only the form", "contact-close", true],
  ])("%s", async (_, id, settingsStays) => {
    await mount();
    await openSettings();
    await settle(() => userEvent.click(q("settings-contact")!));
    await vi.waitFor(() => expect(q("contact-box")).not.toBeNull(), { timeout: 15_000 });
    const target = q(id)!;
    if (id === "contact-modal") await settle(() => userEvent.click(target, { position: { x: 5, y: 5 } }));
    else await settle(() => userEvent.click(target));
    expect(store.getState().showContact).toBe(false);
    expect(store.getState().showSettings).toBe(settingsStays);
  });
});
