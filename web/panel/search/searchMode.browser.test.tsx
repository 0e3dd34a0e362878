import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { userEvent } from "vitest/browser";
import { setTransport } from "../../shell/bridge";
import type { SearchResponse } from "../../shell/commands";
import { I18nProvider } from "../../shell/I18nContext";
import type { LangCode } from "../../shell/i18n";
import { AppStoreProvider, createAppStore, useAppStore, type AppStore } from "../../shell/store";
import { FakeTransport } from "../../testing/fakeTransport";
import { render, settle, unmountAll } from "../../testing/render";
import { dataUrlOf, decodedSize, pdfBytes, pngBytes } from "../../document/testing/fixtures";
import { openPdfDocument } from "../../document/load/pdfDocument";
import type { MarkedRegion } from "../../document/viewer/regionsSlice";
import { ChatPanel } from "../ChatPanel";
import { SearchMode, type SearchActions } from "./SearchMode";
import { SEARCH_SUBTYPE_KEY } from "./searchTexts";

let store: AppStore;
let transport: FakeTransport;
let root: HTMLElement;
let signedIn: boolean;
let gateAsked: number;
let actions: SearchActions;

/** A scripted answer that the test releases (or fails) when it wants. */
function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

function Harness({ liveCapture }: { liveCapture?: () => Promise<string> }) {
  const uiLang = useAppStore((s) => s.uiLang);
  const setUiLang = useAppStore((s) => s.setUiLang);
  return (
    <I18nProvider uiLang={uiLang} setUiLang={setUiLang}>
      <div style={{ display: "flex", flexDirection: "column", height: "700px", width: "380px" }}>
        <SearchMode
          ensureSignedIn={() => {
            gateAsked += 1;
            return signedIn;
          }}
          liveCapture={liveCapture}
          onActions={(a) => (actions = a)}
        />
      </div>
    </I18nProvider>
  );
}

async function mount(options: { lang?: LangCode; liveCapture?: () => Promise<string> } = {}) {
  store.setState({ uiLang: options.lang ?? "KO" });
  root = await render(
    <AppStoreProvider store={store}>
      <Harness liveCapture={options.liveCapture} />
    </AppStoreProvider>,
  );
}

const get = (id: string) => root.querySelector<HTMLElement>(`[data-testid="${id}"]`);
const all = (id: string) => [...root.querySelectorAll<HTMLElement>(`[data-testid="${id}"]`)];
const input = () => get("search-input") as HTMLTextAreaElement;
const s = () => store.getState();
const roles = () => s().chatMessages.map((m) => m.role);

async function addImagePage(width = 60, height = 40) {
  const dataUrl = await dataUrlOf(await pngBytes(width, height), "image/png");
  await settle(() => s().handleImageLoaded(dataUrl, width, height, "page.png"));
  return dataUrl.slice(dataUrl.indexOf(",") + 1);
}

const REGIONS: MarkedRegion[] = [
  { id: "r1", kind: "rect", x: 5, y: 6, w: 20, h: 10 },
  { id: "r2", kind: "circle", x: 30.5, y: 2, w: 8, h: 8 },
];

const ANSWER: SearchResponse = {
  text: "The answer.",
  citations: [
    { url: "https://example.com/a", title: "First source", cited_text: "quoted part" },
    { url: "https://example.org/b", title: null, cited_text: null },
    { url: "javascript:alert(1)", title: "Bad link", cited_text: null },
  ],
  search_queries: ["first query", "second query"],
  stats: null,
};

async function ask(question: string) {
  await userEvent.click(input());
  await userEvent.fill(input(), question);
  await userEvent.keyboard("{Enter}");
  await settle();
}

async function until(check: () => boolean) {
  await expect.poll(check, { timeout: 5000 }).toBe(true);
}

beforeEach(() => {
  localStorage.clear();
  transport = new FakeTransport();
  setTransport(transport);
  store = createAppStore();
  signedIn = true;
  gateAsked = 0;
});

afterEach(async () => {
  await unmountAll();
  localStorage.clear();
});

describe("search road", () => {
  it("sends the page, the question, the regions with their kinds and the tier, then shows the answer", async () => {
    const pageB64 = await addImagePage();
    s().setRegions(REGIONS);
    const answer = deferred<SearchResponse>();
    transport.answer("search_image_b64", () => answer.promise);
    await mount();
    expect(get("region-count")!.textContent).toBe("2개");

    await ask("  what is this?  ");
    expect(transport.callsOf("search_image_b64")).toEqual([
      {
        imageB64: pageB64,
        userPrompt: "what is this?",
        regions: [
          { x: 5, y: 6, w: 20, h: 10, kind: "rect" },
          { x: 30.5, y: 2, w: 8, h: 8, kind: "circle" },
        ],
        modelTier: "flash",
      },
    ]);
    expect(input().value).toBe("");
    expect(input().disabled).toBe(true);
    expect(get("search-cancel")).not.toBeNull();
    expect(get("search-send")).toBeNull();
    expect(get("msg-pending")!.textContent).toBe("AI가 빠르게 분석 중입니다…");
    expect(s().translating).toBe(true);

    await settle(() => answer.resolve(ANSWER));
    await until(() => get("msg-assistant") !== null);
    expect(roles()).toEqual(["user", "assistant"]);
    const text = get("msg-assistant-text")!.textContent!;
    expect(text).toMatch(/^The answer\.\n\n\*\d+\.\d초 · 웹 검색 2회\*$/);
    expect(get("msg-user")!.textContent).toBe("what is this?");
    expect(get("sources-box")!.textContent).toContain("출처 (3)");
    const links = all("source-link");
    expect(links.map((l) => l.closest("li")!.textContent)).toEqual(["1.First source", "2.https://example.org/b", "3.Bad link"]);
    expect(links.map((l) => l.getAttribute("href"))).toEqual(["https://example.com/a", "https://example.org/b", null]);
    expect(links.map((l) => l.getAttribute("target"))).toEqual(["_blank", "_blank", null]);
    expect(links.map((l) => l.title)).toEqual(["quoted part", "https://example.org/b", "Bad link"]);
    expect(get("search-queries")!.textContent).toBe('🔍 검색어: "first query" "second query"');
    expect(input().disabled).toBe(false);
    expect(get("search-send")).not.toBeNull();
    expect(s().translating).toBe(false);
    expect(s().busy).toBe(false);
  });

  it("a stored older kind \"reason\" opens as the deep search: tier opus and its texts", async () => {
    localStorage.setItem(SEARCH_SUBTYPE_KEY, "reason");
    await addImagePage();
    const answer = deferred<SearchResponse>();
    transport.answer("search_image_b64", () => answer.promise);
    await mount({ lang: "EN" });
    expect((get("search-subtype") as HTMLSelectElement).value).toBe("advanced");
    expect(input().placeholder).toBe("Hard-to-find sources, primary materials (slower)...");
    await ask("deep question");
    expect(transport.callsOf("search_image_b64")[0]).toMatchObject({ modelTier: "opus", regions: [] });
    expect(get("msg-pending")!.textContent).toBe("Deep search in progress… (slower)");
    await settle(() => answer.resolve({ text: "x", citations: [], search_queries: [], stats: null }));
    await until(() => get("msg-assistant") !== null);
    expect(get("msg-assistant-text")!.textContent).toMatch(/^x\n\n\*\d+\.\ds\*$/);
    // no citations: no sources box, and the queries line belongs to it
    expect(get("sources-box")).toBeNull();

    await userEvent.selectOptions(get("search-subtype") as HTMLSelectElement, "normal");
    expect(localStorage.getItem(SEARCH_SUBTYPE_KEY)).toBe("normal");
    expect(input().placeholder).toBe("Highlighted area + question (web search if needed)...");
  });

  it("a cancelled search drops its late answer and the panel takes the next question", async () => {
    await addImagePage();
    const first = deferred<SearchResponse>();
    const second = deferred<SearchResponse>();
    const answers = [first, second];
    transport.answer("search_image_b64", () => answers.shift()!.promise);
    await mount();
    await ask("first");
    await userEvent.click(get("search-cancel")!);
    expect(get("msg-pending")).toBeNull();
    expect(input().disabled).toBe(false);
    expect(s().translating).toBe(false);

    await ask("second");
    expect(get("msg-pending")).not.toBeNull();
    // The first request's answer arrives while the second runs: it changes nothing.
    await settle(() => first.resolve({ ...ANSWER, text: "late" }));
    expect(s().chatMessages.some((m) => m.content.startsWith("late"))).toBe(false);
    expect(get("msg-pending")).not.toBeNull();
    expect(input().disabled).toBe(true);
    expect(s().translating).toBe(true);

    await settle(() => second.resolve({ ...ANSWER, text: "fresh" }));
    await until(() => get("msg-assistant") !== null);
    expect(roles()).toEqual(["user", "system", "user", "assistant"]);
    expect(get("msg-assistant-text")!.textContent!.startsWith("fresh")).toBe(true);
    expect(input().disabled).toBe(false);
  });

  it("a cancelled search's late failure is dropped too", async () => {
    await addImagePage();
    const first = deferred<SearchResponse>();
    transport.answer("search_image_b64", () => first.promise);
    await mount();
    await ask("first");
    await userEvent.click(get("search-cancel")!);
    await settle(() => first.reject("Network error"));
    expect(s().chatMessages.map((m) => [m.role, m.content])).toEqual([
      ["user", "first"],
      ["system", "취소됨 — 백엔드 응답은 무시됩니다"],
    ]);
    expect(input().disabled).toBe(false);
  });

  it("a rejected search writes ❌ and its text to the log box, and the panel is usable again", async () => {
    await addImagePage();
    transport.answer("search_image_b64", new Error("Search failed: 500 Internal Server Error"));
    await mount({ lang: "JP" });
    await ask("q");
    await until(() => get("log-box") !== null);
    expect(all("log-line").map((l) => l.textContent)).toEqual(["❌ Search failed: 500 Internal Server Error"]);
    expect(get("log-line-error")).not.toBeNull();
    expect(get("log-heading")!.textContent).toBe("ログ (1)");
    expect(input().disabled).toBe(false);
    expect(input().value).toBe("");
    expect(get("msg-pending")).toBeNull();
    expect(s().translating).toBe(false);
  });

  it("the sign-in gate closed: nothing is sent and the log is untouched", async () => {
    await addImagePage();
    signedIn = false;
    await mount();
    await ask("hello");
    expect(gateAsked).toBe(1);
    expect(transport.callsOf("search_image_b64")).toEqual([]);
    expect(s().chatMessages).toEqual([]);
    expect(input().disabled).toBe(false);
  });

  it("without a page the upload hint goes to the log, shown only once a question or another kind shows it", async () => {
    await mount();
    await ask("hello");
    expect(transport.callsOf("search_image_b64")).toEqual([]);
    expect(s().chatMessages.map((m) => [m.role, m.content])).toEqual([["system", "먼저 PDF/이미지를 업로드하거나 캡처하세요"]]);
    expect(get("log-box")).toBeNull();
    expect(get("message-list-empty")!.textContent).toBe("검색 종류 선택 + 강조 영역 + 질문");
    await userEvent.selectOptions(get("search-subtype") as HTMLSelectElement, "advanced");
    expect(all("log-line").map((l) => l.textContent)).toEqual(["먼저 PDF/이미지를 업로드하거나 캡처하세요"]);
  });

  it("a question of spaces sends nothing and stays in the input; Shift+Enter breaks the line", async () => {
    await addImagePage();
    await mount();
    await userEvent.click(input());
    await userEvent.fill(input(), "   ");
    expect((get("search-send") as HTMLButtonElement).disabled).toBe(true);
    await userEvent.keyboard("{Enter}");
    expect(input().value).toBe("   ");
    await userEvent.fill(input(), "line one");
    await userEvent.keyboard("{Shift>}{Enter}{/Shift}two");
    expect(input().value).toBe("line one\ntwo");
    expect(transport.callsOf("search_image_b64")).toEqual([]);
  });

  it("in live mode the capture is sent without a page, its regions in device pixels", async () => {
    s().setRegions([REGIONS[0]!]);
    store.setState({ scanOn: true });
    let captures = 0;
    transport.answer("search_image_b64", ANSWER);
    await mount({ liveCapture: async () => (captures++, "Q0FQVFVSRQ==") });
    await ask("live question");
    await until(() => get("msg-assistant") !== null);
    const ratio = window.devicePixelRatio;
    expect(captures).toBe(1);
    expect(transport.callsOf("search_image_b64")).toEqual([
      { imageB64: "Q0FQVFVSRQ==", userPrompt: "live question", regions: [{ x: 5 * ratio, y: 6 * ratio, w: 20 * ratio, h: 10 * ratio, kind: "rect" }], modelTier: "flash" },
    ]);
  });

  it("a failing live capture ends as ❌ and its text", async () => {
    store.setState({ scanOn: true });
    await mount({ liveCapture: () => Promise.reject("Capture failed: no window") });
    await ask("q");
    await until(() => get("log-box") !== null);
    expect(all("log-line").map((l) => l.textContent)).toEqual(["❌ Capture failed: no window"]);
    expect(transport.callsOf("search_image_b64")).toEqual([]);
    expect(input().disabled).toBe(false);
  });

  it("on a PDF page the page goes rendered at scale 2 and the regions in its pixels", async () => {
    const doc = await openPdfDocument(await pdfBytes(1, [200, 100]));
    await settle(() => s().handlePdfLoaded(doc, "doc.pdf"));
    s().setRegions([REGIONS[0]!]);
    transport.answer("search_image_b64", ANSWER);
    await mount();
    await ask("pdf question");
    await until(() => get("msg-assistant") !== null || get("log-box") !== null);
    expect(all("log-line").map((l) => l.textContent)).toEqual([]);
    const [call] = transport.callsOf("search_image_b64");
    expect(await decodedSize(call!.imageB64 as string)).toEqual({ width: 400, height: 200 });
    expect(call!.regions).toEqual([{ x: 10, y: 12, w: 40, h: 20, kind: "rect" }]);
  });

  it("the normal kind shows from the last question on; the deep kind the whole log", async () => {
    await addImagePage();
    transport.answer("search_image_b64", (args: { userPrompt: string }) => ({ ...ANSWER, text: `A:${args.userPrompt}` }));
    await mount();
    await ask("one");
    await until(() => all("msg-assistant").length === 1);
    s().pushMsg({ role: "system", content: "between" });
    await ask("two");
    await until(() => s().chatMessages.filter((m) => m.role === "assistant").length === 2);
    await settle(() => s().pushMsg({ role: "system", content: "after" }));
    expect(all("msg-user").map((e) => e.textContent)).toEqual(["two"]);
    expect(all("log-line").map((e) => e.textContent)).toEqual(["after"]);
    await userEvent.selectOptions(get("search-subtype") as HTMLSelectElement, "advanced");
    expect(all("msg-user").map((e) => e.textContent)).toEqual(["one", "two"]);
    expect(all("log-line").map((e) => e.textContent)).toEqual(["between", "after"]);
  });

  it("the regions line, its count in three languages and the clear button", async () => {
    await mount({ lang: "EN" });
    expect(get("region-count")!.textContent).toBe("0 regions");
    expect(get("clear-regions")).toBeNull();
    await settle(() => s().setRegions([REGIONS[0]!]));
    expect(get("region-count")!.textContent).toBe("1 region");
    await settle(() => s().setUiLang("JP"));
    expect(get("region-count")!.textContent).toBe("1 個");
    await userEvent.click(get("clear-regions")!);
    expect(s().regions).toEqual([]);
    expect(get("region-count")!.textContent).toBe("0 個");
  });
});

describe("answers that push the panel", () => {
  it("a 100 KB answer and 200 citations without titles render inside the panel's width", async () => {
    await addImagePage();
    const citations = Array.from({ length: 200 }, (_, i) => ({ url: `https://example.com/${"x".repeat(300)}/${i}`, title: i % 2 ? "" : null, cited_text: null }));
    const long = "word ".repeat(10000) + "a".repeat(50000);
    transport.answer("search_image_b64", { text: long, citations, search_queries: null, stats: null });
    await mount();
    await ask("big");
    await until(() => get("msg-assistant") !== null);
    expect(all("source-link").length).toBe(200);
    expect(get("sources-box")!.textContent).toContain("출처 (200)");
    expect(get("search-queries")).toBeNull();
    const panel = get("search-mode")!.getBoundingClientRect();
    for (const id of ["msg-assistant", "sources-box", "msg-assistant-text"]) {
      expect(get(id)!.getBoundingClientRect().right).toBeLessThanOrEqual(panel.right + 0.5);
    }
    // the question row stays in view under the long list
    expect(input().getBoundingClientRect().bottom).toBeLessThanOrEqual(panel.bottom + 0.5);
    // the list itself scrolls to its end once the answer arrived
    const list = get("message-list")!;
    await until(() => list.scrollTop > 0 && Math.abs(list.scrollTop + list.clientHeight - list.scrollHeight) < 2);
  });
});

describe("similar-image action", () => {
  const LENS = {
    matches: [
      { title: "Cat", link: "https://www.shop.example/cat", source: "", thumbnail: "", image: "", image_width: null, image_height: null, price: 12, currency: "$" },
      { title: "Dog", link: "file:///etc/passwd", source: "Example", thumbnail: "javascript:alert(1)", image: "", image_width: null, image_height: null, price: null, currency: null },
    ],
    labels: "cat, pet",
    entities: null,
    full_matching_count: 1,
    partial_matching_count: null,
    source_image_url: null,
    stats: null,
  };

  it("crops the page to the one marked region, writes its lines and shows the tiles with safe links only", async () => {
    await addImagePage(60, 40);
    s().setRegions([{ id: "r", kind: "rect", x: 10, y: 5, w: 20.4, h: 9.6 }]);
    transport.answer("similar_image_via_lens", LENS);
    await mount({ lang: "EN" });
    await settle(() => actions.runSimilarImage("kitten"));
    const [call] = transport.callsOf("similar_image_via_lens");
    expect(call!.userKeyword).toBe("kitten");
    expect(await decodedSize(call!.imageB64 as string)).toEqual({ width: 20, height: 10 });
    expect(gateAsked).toBe(0);
    const [user, assistant] = s().chatMessages;
    expect(user!.content).toBe("[Similar image] kitten");
    expect(assistant!.content).toMatch(
      /^🔍 Cloud Vision Web Detection found 2 similar images\. \(keyword: "kitten"\)\n📌 \*\*Google guess\*\*: cat, pet\n🔗 1 full matches · 0 partial matches\n\*\d+\.\ds · 2 results\*$/,
    );
    expect(assistant!.citations).toEqual([
      { url: "https://www.shop.example/cat", title: "Cat", cited_text: "" },
      { url: "file:///etc/passwd", title: "Dog", cited_text: "Example" },
    ]);
    const tiles = all("lens-tile");
    expect(tiles.map((t) => t.getAttribute("href"))).toEqual(["https://www.shop.example/cat", null]);
    expect(tiles.map((t) => t.title)).toEqual(["Cat — ", "Dog — Example"]);
    expect(tiles[0]!.textContent).toBe("shop.example$12");
    expect(root.querySelectorAll("[data-testid=lens-tiles] img").length).toBe(0);
  });

  it("without a page: the hint, and nothing is sent; an undecodable page fails with \"img load fail\"", async () => {
    await mount();
    await settle(() => actions.runSimilarImage(""));
    expect(s().chatMessages.map((m) => m.content)).toEqual(["먼저 PDF/이미지를 업로드하세요"]);
    await settle(() => s().handleImageLoaded("data:image/png;base64,AAAA", 10, 10, "broken.png"));
    s().setRegions([REGIONS[0]!]);
    await settle(() => actions.runSimilarImage(""));
    expect(s().chatMessages.map((m) => m.content).slice(1)).toEqual(["[비슷한 이미지 찾기]", "❌ img load fail"]);
    expect(transport.callsOf("similar_image_via_lens")).toEqual([]);
  });
});

describe("one run state for the whole panel", () => {
  async function mountPanel() {
    s().setAuth({ loading: false, session: { access_token: "token", user: null }, user: null });
    root = await render(
      <AppStoreProvider store={store}>
        <I18nProvider uiLang="KO" setUiLang={() => {}}>
          <div style={{ display: "flex", flexDirection: "column", height: "700px", width: "380px" }}>
            <ChatPanel />
          </div>
        </I18nProvider>
      </AppStoreProvider>,
    );
  }
  const tabsDisabled = () => all("mode-tab-search").concat(all("mode-tab-translate"), all("mode-tab-translator")).map((b) => (b as HTMLButtonElement).disabled);

  it("the App's cancel ends a search as the cancel button does: entry gone, tabs free, late answer dropped", async () => {
    await addImagePage();
    const answer = deferred<SearchResponse>();
    transport.answer("search_image_b64", () => answer.promise);
    await mountPanel();
    await ask("anything?");
    expect(tabsDisabled()).toEqual([true, true, true]);
    expect(s().pendingId).toBe(s().chatMessages.find((m) => m.role === "pending")!.id);
    expect(s().runSeat.currentRun?.kind).toBe("search");

    // The cancel the panel registered with the App, as the work overlay and the shell reach it.
    await settle(() => s().triggerCancel());
    expect(get("msg-pending")).toBeNull();
    expect(get("search-send")).not.toBeNull();
    expect(tabsDisabled()).toEqual([false, false, false]);
    expect(s().runSeat.running).toBe(false);

    await settle(() => answer.resolve({ ...ANSWER, text: "late" }));
    expect(s().chatMessages.map((m) => [m.role, m.content])).toEqual([
      ["user", "anything?"],
      ["system", "취소됨 — 백엔드 응답은 무시됩니다"],
    ]);
    expect(s().translating).toBe(false);
  });

  it("a cancelled search's late answer leaves a translate run started after it alone", async () => {
    const pageId = (await addImagePage(), s().pages[0]!.id);
    const searchAnswer = deferred<SearchResponse>();
    const translateAnswer = deferred<unknown>();
    transport.answer("search_image_b64", () => searchAnswer.promise);
    transport.answer("translate_image_b64", () => translateAnswer.promise);
    await mountPanel();
    await ask("first");
    await userEvent.click(get("search-cancel")!);

    const translate = s().runTranslate();
    await until(() => transport.callsOf("translate_image_b64").length === 1);
    expect(s().runSeat.currentRun?.kind).toBe("translate");
    await settle(() => searchAnswer.resolve(ANSWER));
    expect(s().chatMessages.some((m) => m.role === "assistant")).toBe(false);
    expect(s().translating).toBe(true);
    expect(s().runSeat.currentRun?.kind).toBe("translate");
    expect(tabsDisabled()).toEqual([true, true, true]);

    await settle(() => translateAnswer.resolve({ patches: [{ text: "상자", x: 1, y: 2, w: 20, h: 10, font_size: 0, original: "" }], width: 60, height: 40, stats: null }));
    await settle(() => translate);
    expect((s().pageItemsMap[pageId] ?? []).map((i) => i.text)).toEqual(["상자"]);
    expect(s().translating).toBe(false);
    expect(tabsDisabled()).toEqual([false, false, false]);
  });
});
