// Live mode in the whole page, drawn in a real engine: the live-mode and capture buttons, the upload
// guard, capture to translate, the boxes toggle, the viewer during a capture, the snapshot, the
// account menu's report and the overlay window's layer.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { userEvent } from "vitest/browser";
import { App } from "../shell/App";
import { setTransport, type Transport } from "../shell/bridge";
import { AppStoreProvider, createAppStore, type AppStore } from "../shell/store";
import type { CommandArgs } from "../shell/bridge";
import { FakeTransport } from "../testing/fakeTransport";
import { render, settle, unmountAll } from "../testing/render";
import { dataUrlOf, fileOf, pngBytes } from "../document/testing/fixtures";
import { setAuthClient, type AuthClient } from "../account/authClient";

vi.setConfig({ testTimeout: 60_000 });

let transport: FakeTransport;
let previous: Transport;

beforeEach(() => {
  localStorage.clear();
  transport = new FakeTransport().answer("shell:window.is_maximized", false);
  previous = setTransport(transport);
});
afterEach(async () => {
  await unmountAll();
  setAuthClient(null);
  setTransport(previous);
  localStorage.clear();
  vi.restoreAllMocks();
});

const user = { id: "u", email: "ann@example.com", user_metadata: { full_name: "Ann" } };
/** What the sign-in client reports from now on (as a sign-out in the other window would). */
let authChange: (event: string, session: unknown) => void = () => {};

async function start(options: { label?: string; uiLang?: string; signedIn?: boolean } = {}) {
  if (options.uiLang) localStorage.setItem("qorvel_ui_lang", options.uiLang);
  transport.label = options.label ?? "main";
  const session = options.signedIn ? { access_token: "t", user } : null;
  setAuthClient({
    getSession: async () => ({ data: { session }, error: null }),
    onAuthStateChange: (fn: typeof authChange) => {
      authChange = fn;
      return { data: { subscription: { unsubscribe: () => {} } } };
    },
    signOut: async () => ({ error: null }),
  } as unknown as AuthClient);
  const store = createAppStore();
  const root = await render(
    <AppStoreProvider store={store}>
      <App />
    </AppStoreProvider>,
  );
  await settle();
  await until(() => !store.getState().auth.loading, "the sign-in state is known");
  const find = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`);
  const click = (id: string) => settle(() => userEvent.click(find(id)!));
  const lines = () => store.getState().chatMessages.filter((m) => m.role === "system").map((m) => m.content);
  return { root, store, find, click, lines };
}

/** Waits on a condition of the page, redrawing in between. */
async function until(condition: () => boolean, what: string, seconds = 15) {
  const end = Date.now() + seconds * 1000;
  while (!condition() && Date.now() < end) await settle(() => new Promise((r) => setTimeout(r, 20)));
  expect(condition(), what).toBe(true);
}

async function pngB64(width: number, height: number, color?: string) {
  const bytes = await pngBytes(width, height, color);
  let text = "";
  for (const b of bytes) text += String.fromCharCode(b);
  return btoa(text);
}

async function addImagePage(store: AppStore, width = 60, height = 40) {
  const url = await dataUrlOf(await pngBytes(width, height), "image/png");
  return store.getState().handleImageLoaded(url, width, height, "page.png")!;
}

const patch = { text: "번역", x: 5, y: 5, w: 30, h: 12, font_size: 12, original: "src", align: null, line_count: null };

describe("the live-mode button", () => {
  it("with no files switches at once, logs, and turns the frame and the viewer see-through; again switches back", async () => {
    const { find, click, store, lines } = await start({ uiLang: "EN" });
    expect(find("live-mode-button")!.textContent).toBe("Live mode");
    expect(find("live-mode-button")!.title).toBe("Make app transparent and overlay other programs");
    await click("live-mode-button");
    await until(() => lines().length === 1, "the ON line");
    expect(store.getState().openDialog).toBeNull();
    expect(lines()).toEqual(["🔴 Live mode ON — app becomes transparent"]);
    expect(transport.callsOf("toggle_scan_mode")).toEqual([{ scanOn: true }]);
    expect(find("live-mode-button")!.textContent).toBe("Stop live");
    expect(find("frame")!.style.backgroundColor).toBe("rgba(10, 13, 18, 0)");
    expect(find("document-viewer")!.style.backgroundColor).toBe("transparent");
    await click("live-mode-button");
    await until(() => lines().length === 2, "the OFF line");
    expect(lines()[1]).toBe("⚫ Live mode OFF — back to normal mode");
    expect(find("frame")!.style.backgroundColor).toBe("rgb(10, 13, 18)");
  });

  it.each([
    ["KO", "파일 초기화", "실시간 모드에 진입하면 현재 올린 파일이 모두 삭제됩니다.\n계속하시겠습니까?", "진행", "취소"],
    ["JP", "ファイル初期化", "ライブモードに入ると、現在のファイルはすべて削除されます。\n続行しますか？", "進む", "キャンセル"],
  ])("in %s asks before clearing loaded files: cancel keeps them and stays off, proceed clears them first", async (lang, title, message, yes, no) => {
    const { find, click, store } = await start({ uiLang: lang });
    await addImagePage(store);
    await click("live-mode-button");
    await until(() => find("confirm-ok") !== null, "the question");
    expect(store.getState().openDialog).toMatchObject({ kind: "confirm", title, message, confirmLabel: yes, cancelLabel: no });
    await click("confirm-cancel");
    expect(store.getState()).toMatchObject({ scanOn: false });
    expect(store.getState().pages).toHaveLength(1);
    expect(transport.callsOf("toggle_scan_mode")).toEqual([]);

    await click("live-mode-button");
    await until(() => find("confirm-ok") !== null, "the question again");
    const order: string[] = [];
    const stop = store.subscribe((s, before) => {
      if (s.pages.length === 0 && before.pages.length > 0) order.push("cleared");
      if (s.scanOn && !before.scanOn) order.push("live");
    });
    await click("confirm-ok");
    await until(() => store.getState().scanOn, "live mode on");
    stop();
    expect(order).toEqual(["cleared", "live"]);
    expect(store.getState().uploadedFiles).toEqual([]);
  });

  it("is shown in the search and translate tabs only, and a tab change leaves live mode first", async () => {
    const { find, click, store } = await start();
    expect(find("live-controls")).not.toBeNull();
    await settle(() => store.getState().handleScanToggle(true));
    await settle(() => store.setState({ boxesHidden: true }));
    await click("mode-tab-translate");
    expect(store.getState()).toMatchObject({ scanOn: false, boxesHidden: false, mode: "translate" });
    expect(transport.callsOf("toggle_scan_mode")).toEqual([{ scanOn: true }, { scanOn: false }]);
    expect(find("live-controls")).not.toBeNull();
    await click("mode-tab-translator");
    expect(find("live-controls")).toBeNull();
  });

  it("is disabled while the panel works; a refused switch still leaves the page usable", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { find, click, store } = await start();
    await settle(() => store.getState().setBusy(true));
    expect((find("live-mode-button") as HTMLButtonElement).disabled).toBe(true);
    expect((find("capture-button") as HTMLButtonElement).disabled).toBe(true);
    await settle(() => store.getState().setBusy(false));
    transport.answer("toggle_scan_mode", new Error("keep-above failed"));
    await click("live-mode-button");
    await until(() => store.getState().chatMessages.length === 1, "the ON line");
    expect(store.getState().scanOn).toBe(true);
    await click("mode-tab-translate");
    expect(store.getState()).toMatchObject({ scanOn: false, mode: "translate" });
  });
});

describe("the upload guard", () => {
  it("a file chosen in live mode asks first: cancel keeps live mode and skips the upload, yes leaves and uploads", async () => {
    const { find, click, store } = await start({ uiLang: "EN" });
    await settle(() => store.getState().handleScanToggle(true));
    const file = fileOf(await pngBytes(30, 20), "a.png", "image/png");
    await settle(() => userEvent.upload(find("file-input")!, file));
    await until(() => find("confirm-ok") !== null, "the question");
    expect(store.getState().openDialog).toMatchObject({
      message: "Live mode is on. Exit live mode and upload?",
      title: "Exit live mode",
      confirmLabel: "Exit & upload",
      cancelLabel: "Cancel",
    });
    await click("confirm-cancel");
    await settle(() => new Promise((r) => setTimeout(r, 50)));
    expect(store.getState().scanOn).toBe(true);
    expect(store.getState().pages).toEqual([]);

    await settle(() => userEvent.upload(find("file-input")!, file));
    await until(() => find("confirm-ok") !== null, "the question again");
    await click("confirm-ok");
    await until(() => store.getState().pages.length === 1, "the file is loaded");
    expect(store.getState().scanOn).toBe(false);
    expect(transport.callsOf("toggle_scan_mode").at(-1)).toEqual({ scanOn: false });
  });
});

describe("capture to translate", () => {
  it("a translate button in live mode captures a page and translates it once, and the boxes are drawn over the live view", async () => {
    const capture = await pngB64(120, 80, "#2a6");
    transport.answer("capture_window_to_b64", capture).answer("translate_image_b64", { patches: [patch], width: 120, height: 80, stats: null });
    const { find, click, store, lines } = await start({ uiLang: "EN", signedIn: true });
    await click("mode-tab-translate");
    await click("live-mode-button");
    await until(() => store.getState().scanOn, "live mode on");
    expect(find("translate-run")!.textContent).toBe("Translate");
    await click("translate-run");
    await until(() => document.querySelectorAll("[data-item-id]").length === 1, "the box is drawn");
    expect(transport.callsOf("capture_window_to_b64")).toEqual([{ saveDir: null, leftInset: 0, skipSave: true }]);
    expect(transport.callsOf("translate_image_b64")).toEqual([{ imageB64: capture, targetLang: "KO" }]);
    expect(lines()).toContain("Translating...");
    expect(store.getState().pages).toHaveLength(1);
    expect(find("document-viewer")!.style.backgroundColor).toBe("transparent");

    // Later changes of what the request waits on run nothing again.
    await settle(() => store.getState().setBusy(true));
    await settle(() => store.getState().setBusy(false));
    await settle(() => new Promise((r) => setTimeout(r, 100)));
    expect(transport.callsOf("translate_image_b64")).toHaveLength(1);

    // The re-run captures afresh: a second page, translated once.
    await click("translate-rerun");
    await until(() => transport.callsOf("translate_image_b64").length === 2, "the second translation");
    await until(() => store.getState().pages.length === 2, "a second page");
    expect(transport.callsOf("capture_window_to_b64").at(-1)).toEqual({ saveDir: null, leftInset: 0, skipSave: true }); // one page: no strip yet
  });

  it("a request made while other work runs waits for it, then runs once; a failed capture logs and translates nothing", async () => {
    transport.answer("capture_window_to_b64", await pngB64(50, 40)).answer("translate_image_b64", { patches: [patch], width: 50, height: 40, stats: null });
    const { store, lines } = await start({ uiLang: "JP", signedIn: true });
    await settle(() => store.getState().handleScanToggle(true));
    await settle(() => store.getState().setBusy(true));
    await settle(() => store.getState().handleCaptureTranslate());
    expect(store.getState().pages).toHaveLength(1);
    expect(transport.callsOf("translate_image_b64")).toEqual([]);
    await settle(() => store.getState().setBusy(false));
    await until(() => transport.callsOf("translate_image_b64").length === 1, "the waiting request runs");
    await until(() => !store.getState().translating, "the run ends");

    transport.answer("capture_window_to_b64", new Error("메인 영역 크기가 0입니다 (사이드바 폭이 너무 큼?)"));
    await settle(() => store.getState().handleCaptureTranslate());
    expect(lines().at(-1)).toBe("❌ 翻訳失敗: 메인 영역 크기가 0입니다 (사이드바 폭이 너무 큼?)");
    await settle(() => store.getState().setBusy(true));
    await settle(() => store.getState().setBusy(false));
    expect(transport.callsOf("translate_image_b64")).toHaveLength(1);
    expect(store.getState()).toMatchObject({ capturing: false, captureHideBoxes: false });
  });

  it("the boxes toggle hides the boxes for a peek behind and lets clicks through again", async () => {
    const { find, click, store } = await start({ uiLang: "EN" });
    await settle(() => store.getState().handleScanToggle(true));
    const pageId = await addImagePage(store);
    expect(find("boxes-toggle")).toBeNull();
    const item = { id: "b1", x: 5, y: 5, w: 20, h: 10, original: "", translated: "t", text: "t", visible: true, fontSize: 12, selected: false };
    await settle(() => store.getState().setItems([item], pageId));
    expect(find("boxes-toggle")!.textContent).toBe("Boxes shown");
    expect(transport.callsOf("set_boxes_active").at(-1)).toEqual({ active: true });
    await click("boxes-toggle");
    expect(find("boxes-toggle")!.textContent).toBe("Boxes hidden");
    expect(find("boxes-toggle")!.title).toBe("Show boxes again (translation over background)");
    expect(document.querySelectorAll("[data-item-id]")).toHaveLength(0);
    expect(transport.callsOf("set_boxes_active").at(-1)).toEqual({ active: false });
    await click("boxes-toggle");
    expect(document.querySelectorAll("[data-item-id]")).toHaveLength(1);
  });
});

describe("the capture button and the viewer during a capture", () => {
  it("hides the viewer's controls until the capture has answered, saves into the capture folder and logs", async () => {
    let answer: (value: string) => void = () => {};
    let sent: CommandArgs | null = null;
    transport.answer("capture_window_to_b64", (args: CommandArgs) => {
      sent = args;
      return new Promise<string>((resolve) => (answer = resolve));
    });
    const { find, click, store, lines } = await start({ uiLang: "EN" });
    await settle(() => store.getState().setCapturePath("/home/u/caps"));
    await addImagePage(store);
    await addImagePage(store);
    await until(() => find("zoom-controls") !== null && find("page-bottom-zone") !== null, "the viewer's controls");
    await click("capture-button");
    expect(find("zoom-controls")).toBeNull();
    expect(find("page-bottom-zone")).toBeNull();
    expect(lines()).toEqual(["📸 Capturing screen..."]);
    await until(() => sent !== null, "the capture is asked for");
    expect(sent).toEqual({ saveDir: "/home/u/caps", leftInset: 80, skipSave: false });
    expect(find("zoom-controls")).toBeNull();
    await settle(() => answer("UE5H"));
    await until(() => lines().length === 2, "the done line");
    expect(lines()[1]).toBe("✅ Captured — saved to configured path");
    expect(find("zoom-controls")).not.toBeNull();
    expect(store.getState()).toMatchObject({ busy: false, capturing: false });
  });

  it("a capture to a new page also hides the boxes while it runs", async () => {
    let answer: (value: string) => void = () => {};
    transport.answer("capture_window_to_b64", () => new Promise<string>((resolve) => (answer = resolve)));
    const { store } = await start();
    const pageId = await addImagePage(store);
    const item = { id: "b1", x: 5, y: 5, w: 20, h: 10, original: "", translated: "t", text: "t", visible: true, fontSize: 12, selected: false };
    await settle(() => store.getState().setItems([item], pageId));
    await until(() => document.querySelectorAll("[data-item-id]").length === 1, "the box");
    let done: Promise<string | null> = Promise.resolve(null);
    await settle(() => void (done = store.getState().handleCaptureToPage()));
    await until(() => transport.callsOf("capture_window_to_b64").length === 1, "the capture is asked for");
    expect(document.querySelectorAll("[data-item-id]")).toHaveLength(0);
    await settle(() => answer("bm90IGEgcG5n")); // not an image
    await expect(done).rejects.toBe("이미지 로드 실패");
    await until(() => document.querySelectorAll("[data-item-id]").length === 1, "the box again");
    expect(store.getState().pages).toHaveLength(1);
  });
});

describe("the live search", () => {
  it("captures through the same road: the viewer's controls hidden, the folder and the inset sent, no file", async () => {
    const search = { text: "답", citations: [], search_queries: [], stats: null };
    let sawControlsHidden = false;
    transport.answer("search_image_b64", search).answer("capture_window_to_b64", () => {
      sawControlsHidden =
        store.getState().capturing &&
        document.querySelector("[data-testid=page-bottom-zone]") === null &&
        document.querySelector("[data-testid=shape-toolbar]") === null;
      return "Q0FQVFVSRQ==";
    });
    const { find, store } = await start({ signedIn: true });
    await settle(() => store.getState().setCapturePath("/home/u/caps"));
    await addImagePage(store);
    await addImagePage(store);
    await settle(() => store.getState().handleScanToggle(true));
    expect(find("page-bottom-zone")).not.toBeNull();
    expect(find("shape-toolbar")).not.toBeNull();
    await settle(() => userEvent.type(find("search-input")!, "무엇인가요"));
    await settle(() => userEvent.click(find("search-send")!));
    await until(() => transport.callsOf("search_image_b64").length === 1, "the search goes out");
    expect(transport.callsOf("capture_window_to_b64")).toEqual([{ saveDir: "/home/u/caps", leftInset: 80, skipSave: true }]);
    expect(transport.callsOf("search_image_b64")[0]).toMatchObject({ imageB64: "Q0FQVFVSRQ==", userPrompt: "무엇인가요" });
    expect(sawControlsHidden).toBe(true);
    expect(store.getState().capturing).toBe(false);
  });
});

describe("the viewer snapshot", () => {
  it("renders the viewer into a PNG of its size and saves it; without a viewer it says so", async () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    transport.answer("save_image_b64", "/tmp/qorvel_viewer_x.png");
    const { find, store } = await start({ uiLang: "EN" });
    await addImagePage(store);
    const b64 = await store.getState().handleScanCapture();
    const [saved] = transport.callsOf("save_image_b64");
    expect(saved).toEqual({ imageB64: b64, saveDir: null });
    const image = new Image();
    image.src = `data:image/png;base64,${b64}`;
    await image.decode();
    const box = find("document-viewer")!.getBoundingClientRect();
    expect([image.naturalWidth, image.naturalHeight]).toEqual([Math.round(box.width), Math.round(box.height)]);
    expect(console.log).toHaveBeenCalledWith("[ViewerCapture] saved:", "/tmp/qorvel_viewer_x.png");

    await settle(() => store.getState().setViewerMode("grid"));
    await expect(store.getState().handleScanCapture()).rejects.toBe("Viewer not found");
  });
});

describe("the account menu as an open dialog", () => {
  it.each([
    ["a sign-out from the other window", async () => authChange("SIGNED_OUT", null)],
    ["a press outside", async () => userEvent.click(document.querySelector<HTMLElement>("[data-testid=document-viewer]")!)],
    ["signing out from it", async () => userEvent.click(document.querySelector<HTMLElement>("[data-testid=sign-out]")!)],
  ])("%s closes the open menu and reports it closed", async (_what, close) => {
    const { find, click } = await start({ signedIn: true });
    await click("account-button");
    expect(find("account-menu")).not.toBeNull();
    expect(transport.callsOf("set_modal_open")).toEqual([{ open: true }]);
    await settle(close);
    await until(() => find("account-menu") === null, "the menu goes");
    expect(transport.callsOf("set_modal_open")).toEqual([{ open: true }, { open: false }]);
  });
});

describe("the overlay window", () => {
  it("sends its two reports once, shows only its layer with the hint for 3.5 s, then nothing", async () => {
    const { find, root } = await start({ label: "overlay", uiLang: "EN" });
    expect(find("frame")).toBeNull();
    expect(find("overlay-hint")!.textContent).toBe("🎯 Docking mode activeMove the main window and this area follows");
    expect(transport.callsOf("set_boxes_active")).toEqual([{ active: false }]);
    expect(transport.callsOf("update_sidebar_width")).toEqual([{ width: 400 }]);
    await until(() => find("overlay-hint") === null, "the hint goes", 10);
    expect(root.textContent).toBe("");
    expect(transport.callsOf("set_boxes_active")).toEqual([{ active: false }]);
  });
});
