import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { userEvent } from "vitest/browser";
import { parseAppSettings, setAppSettings } from "../shell/appSettings";
import { setTransport, UPDATE_PROGRESS_EVENT, type DownloadEvent } from "../shell/bridge";
import { I18nProvider } from "../shell/I18nContext";
import type { LangCode } from "../shell/i18n";
import { AppStoreProvider, createAppStore, type AppStore } from "../shell/store";
import { FakeTransport } from "../testing/fakeTransport";
import { render, settle, unmountAll } from "../testing/render";
import { UpdateModal } from "./UpdateModal";
import { SNOOZE_KEY, SNOOZE_MS } from "./updateState";

const T = 1_800_000_000_000;
const UPDATE = { version: "2.0.0", currentVersion: "1.0.0", date: null, body: "Line one\nLine two" };

let transport: FakeTransport;
let store: AppStore;
let finishInstall: ((value: unknown) => void) | null;
let failInstall: ((reason: unknown) => void) | null;

beforeEach(() => {
  localStorage.clear();
  transport = new FakeTransport().answer("shell:updater.check", UPDATE);
  transport.answer(
    "shell:updater.download_and_install",
    () =>
      new Promise((resolve, reject) => {
        finishInstall = resolve;
        failInstall = reject;
      }),
  );
  setTransport(transport);
  setAppSettings(parseAppSettings({ manual_download_url: "https://qorvel.example/download/Qorvel-Setup.exe" }));
  finishInstall = failInstall = null;
});

afterEach(async () => {
  await unmountAll();
  setAppSettings(null);
  localStorage.clear();
  vi.restoreAllMocks();
});

async function mount(options: { lang?: LangCode; overlay?: boolean; now?: number } = {}) {
  store = createAppStore();
  if (options.overlay) store.getState().setIsOverlay(true);
  await render(
    <AppStoreProvider store={store}>
      <I18nProvider uiLang={options.lang ?? "KO"} setUiLang={() => {}}>
        <UpdateModal now={() => options.now ?? T} />
      </I18nProvider>
    </AppStoreProvider>,
  );
  await settle();
}

const q = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`);
const phase = () => q("update-modal")?.dataset.phase ?? "idle";
const progress = (e: DownloadEvent) => settle(() => transport.emit(UPDATE_PROGRESS_EVENT, e));

async function startDownload() {
  await settle(() => userEvent.click(q("update-now")!));
  await vi.waitFor(() => expect(finishInstall).not.toBeNull(), { timeout: 15_000 });
}

describe("UpdateModal", () => {
  it("offers a found update with its versions and notes", async () => {
    await mount();
    expect(transport.callsOf("shell:updater.check")).toHaveLength(1);
    expect(phase()).toBe("available");
    expect(q("update-title")!.textContent).toBe("새 버전 사용 가능");
    expect(q("update-versions")!.textContent).toBe("v1.0.0 → v2.0.0");
    expect(q("update-notes")!.textContent).toBe("Line one\nLine two");
    expect(getComputedStyle(q("update-notes")!).whiteSpace).toBe("pre-wrap");
  });

  it.each([
    ["no update", null],
    ["a failed check", new Error("feed unreachable")],
  ])("shows nothing after %s", async (_, answer) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    transport.answer("shell:updater.check", answer);
    await mount();
    expect(q("update-modal")).toBeNull();
    if (answer instanceof Error) expect(warn).toHaveBeenCalledWith("[Updater] check failed (silent):", "feed unreachable");
  });

  it.each([
    ["a snooze still running", String(T + 1), 0],
    ["a snooze that ended", String(T), 1],
    ["a stored text that is no number", "soon", 1],
  ])("checks or not under %s", async (_, stored, checks) => {
    localStorage.setItem(SNOOZE_KEY, stored);
    await mount();
    expect(transport.callsOf("shell:updater.check")).toHaveLength(checks);
  });

  it("checks in the overlay window but shows nothing there", async () => {
    await mount({ overlay: true });
    expect(transport.callsOf("shell:updater.check")).toHaveLength(1);
    expect(q("update-modal")).toBeNull();
  });

  it.each([
    ["Later", "update-later"],
    ["the cross", "update-close"],
  ])("%s snoozes for 24 hours and hides the dialog", async (_, id) => {
    await mount();
    await settle(() => userEvent.click(q(id)!));
    expect(q("update-modal")).toBeNull();
    expect(localStorage.getItem(SNOOZE_KEY)).toBe(String(T + SNOOZE_MS));
  });

  it("a click on the backdrop does nothing", async () => {
    await mount();
    await settle(() => userEvent.click(q("update-modal")!, { position: { x: 5, y: 5 } }));
    expect(phase()).toBe("available");
  });

  it("downloads with a percentage, installs, shows done and restarts 800 ms later", async () => {
    const restartAt: number[] = [];
    transport.answer("shell:process.restart", () => void restartAt.push(performance.now()));
    await mount({ lang: "EN" });
    await startDownload();
    expect(phase()).toBe("downloading");
    expect(q("update-title")!.textContent).toBe("Downloading...");
    await progress({ event: "Started", data: { contentLength: 1000 } });
    await progress({ event: "Progress", data: { chunkLength: 250 } });
    expect(q("update-progress-text")!.textContent).toBe("25%");
    expect(q("update-progress-fill")!.style.width).toBe("25%");
    await progress({ event: "Progress", data: { chunkLength: 1000 } });
    expect(q("update-progress-text")!.textContent).toBe("100%");
    await progress({ event: "Finished" });
    expect(phase()).toBe("installing");
    expect(q("update-title")!.textContent).toBe("Installing...");
    expect(q("update-close")).toBeNull();

    // Taken before the install answers: the restart's wait starts after that answer, however long
    // the page then takes to draw the done state on a busy machine.
    const doneAt = performance.now();
    await settle(() => finishInstall!(null));
    expect(phase()).toBe("done");
    expect(q("update-title")!.textContent).toBe("Update complete — restarting");
    expect(q("update-done-text")!.textContent).toBe("The app will restart with the new version shortly.");
    await vi.waitFor(() => expect(restartAt).toHaveLength(1), { timeout: 10_000 });
    expect(restartAt[0]! - doneAt).toBeGreaterThanOrEqual(800 - 5);
  });

  it.each([
    ["no length", {}],
    ["a length of 0", { contentLength: 0 }],
  ])("a download with %s shows the pulsing 40 % bar", async (_, data) => {
    await mount({ lang: "JP" });
    await startDownload();
    await progress({ event: "Started", data });
    await progress({ event: "Progress", data: { chunkLength: 400 } });
    expect(q("update-progress-text")!.textContent).toBe("進行中…");
    expect(q("update-progress-fill")!.style.width).toBe("40%");
    expect(q("update-progress-fill")!.style.animation).toContain("1.5s");
  });

  it("a failed install shows the error view; Close snoozes", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await mount();
    await startDownload();
    await settle(() => failInstall!(new Error("signature does not match")));
    expect(phase()).toBe("error");
    expect(q("update-title")!.textContent).toBe("자동 업데이트 실패");
    expect(q("update-error")!.textContent).toBe("signature does not match");
    expect(error).toHaveBeenCalledWith("[Updater] install failed:", "signature does not match");

    await settle(() => userEvent.click(q("update-manual")!));
    expect(transport.callsOf("shell:opener.open_url")).toEqual([{ url: "https://qorvel.example/download/Qorvel-Setup.exe" }]);
    await settle(() => userEvent.click(q("update-error-close")!));
    expect(q("update-modal")).toBeNull();
    expect(localStorage.getItem(SNOOZE_KEY)).toBe(String(T + SNOOZE_MS));
  });

  it("a manual download the shell refuses is logged with its reason, shown in the error view, and opens no window", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const opened = vi.spyOn(window, "open").mockImplementation(() => null);
    await mount();
    transport.answer("shell:opener.open_url", new Error("no handler for https"));
    // The offer has no place for it: the console alone says so.
    await settle(() => userEvent.click(q("update-direct")!));
    await vi.waitFor(() =>
      expect(error).toHaveBeenCalledWith("[Opener] open failed:", "https://qorvel.example/download/Qorvel-Setup.exe", "no handler for https"),
    { timeout: 15_000 });
    expect(phase()).toBe("available");
    await startDownload();
    await settle(() => failInstall!(new Error("signature does not match")));
    await settle(() => userEvent.click(q("update-manual")!));
    await vi.waitFor(() => expect(q("update-error")!.textContent).toBe("no handler for https"), { timeout: 15_000 });
    expect(phase()).toBe("error");
    expect(opened).not.toHaveBeenCalled();
  });
});
