// The translate tab's controls and the work overlay, drawn in a real engine over a real store.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { userEvent } from "vitest/browser";
import { setTransport, type Transport } from "../../shell/bridge";
import { I18nProvider } from "../../shell/I18nContext";
import { AppStoreProvider, createAppStore, type AppStore } from "../../shell/store";
import { dataUrlOf, pdfBytes, pngBytes } from "../../document/testing/fixtures";
import type { PageItem } from "../../document/model/records";
import { render, settle, unmountAll } from "../../testing/render";
import { ScriptedTransport } from "./testing/scriptedTransport";
import { TranslateControls } from "./TranslateControls";
import { WorkOverlay } from "./WorkOverlay";
import { useCancelRegistration } from "./useCancelRegistration";

vi.setConfig({ testTimeout: 60_000 });

let transport: ScriptedTransport;
let previous: Transport;

beforeEach(() => {
  localStorage.clear();
  transport = new ScriptedTransport();
  previous = setTransport(transport);
});
afterEach(async () => {
  await unmountAll();
  setTransport(previous);
  localStorage.clear();
});

function Panel() {
  useCancelRegistration();
  return <TranslateControls />;
}

async function draw(store: AppStore, lang: "KO" | "EN" | "JP" = "KO") {
  const root = await render(
    <AppStoreProvider store={store}>
      <I18nProvider uiLang={lang} setUiLang={() => {}}>
        <div style={{ width: 320 }}>
          <Panel />
        </div>
        <WorkOverlay />
      </I18nProvider>
    </AppStoreProvider>,
  );
  const q = (id: string) => root.querySelector<HTMLElement>(`[data-testid="${id}"]`);
  return { root, q, text: (id: string) => q(id)?.textContent ?? null };
}

function newStore() {
  const store = createAppStore();
  store.getState().setAuth({ loading: false, session: { access_token: "t", user: null }, user: null });
  store.getState().setMode("translate");
  return store;
}

async function addImage(store: AppStore) {
  return store.getState().handleImageLoaded(await dataUrlOf(await pngBytes(40, 30), "image/png"), 40, 30, "a.png")!;
}

async function addPdf(store: AppStore, pages: number) {
  const result = await store.getState().ingestPdfBuffer(await pdfBytes(pages, [200, 300]), "doc.pdf");
  await settle(() => store.getState().setCurrentPageId(result!.firstPageId));
  return result!;
}

const item = (id: string): PageItem => ({
  id, x: 1, y: 1, w: 10, h: 10, original: id, translated: id, text: id, visible: true, fontSize: 12, selected: false,
});

describe("the main action", () => {
  it.each([
    ["no page", async () => {}, "실행", true],
    ["an image page", async (s: AppStore) => void (await addImage(s)), "실행", false],
    ["a PDF page in text mode", async (s: AppStore) => {
      s.getState().setPdfProcessMode("text");
      await addPdf(s, 3);
    }, "텍스트 추출 + 번역 · 페이지 1/3", false],
    ["a PDF page in image mode", async (s: AppStore) => {
      s.getState().setPdfProcessMode("image");
      await addPdf(s, 3);
    }, "실행 · 페이지 1/3", false],
    ["no option on", async (s: AppStore) => {
      await addImage(s);
      s.getState().setTranslateOptions({ makeBoxes: false, extractTranslate: false });
    }, "실행", true],
    ["work under way", async (s: AppStore) => {
      await addImage(s);
      s.getState().setTranslatingExternal(true);
    }, "처리 중...", true],
  ])("with %s reads its label and is enabled or not", async (_case, arrange, label, disabled) => {
    const store = newStore();
    await arrange(store);
    const { q } = await draw(store);
    await settle();
    expect(q("translate-run")!.textContent).toBe(label);
    expect((q("translate-run") as HTMLButtonElement).disabled).toBe(disabled);
  });

  it("runs the page from the button and then offers clear, partial and re-run", async () => {
    const store = newStore();
    const pageId = await addImage(store);
    const { q } = await draw(store);
    await userEvent.click(q("translate-run")!);
    const call = await transport.next();
    await expect.poll(() => q("work-overlay") !== null).toBe(true);
    call.resolve({ patches: [{ text: "하나", x: 1, y: 2, w: 10, h: 20, font_size: 0, original: "one" }], width: 40, height: 30, stats: null });
    await expect.poll(() => q("translate-rerun") !== null).toBe(true);
    expect(store.getState().pageItemsMap[pageId]!.map((i) => i.text)).toEqual(["하나"]);
    expect(["translate-clear", "translate-partial", "translate-rerun"].map((id) => q(id)!.textContent)).toEqual([
      "초기화",
      "부분 재번역",
      "🔄 다시 실행",
    ]);

    await userEvent.click(q("translate-partial")!);
    expect(q("partial-box")).not.toBeNull();
    expect(q("partial-count")!.textContent).toBe("선택 영역: 0개");
    expect((q("partial-run") as HTMLButtonElement).disabled).toBe(true);
    for (const id of ["translate-clear", "translate-partial", "translate-rerun"]) expect((q(id) as HTMLButtonElement).disabled).toBe(true);
    await settle(() => store.getState().addRetranslateArea({ x: 1, y: 1, w: 10, h: 10 }));
    expect(q("partial-run")!.textContent).toBe("실행 (1)");
    await userEvent.click(q("partial-cancel")!);
    expect(q("partial-box")).toBeNull();

    await userEvent.click(q("translate-clear")!);
    expect(store.getState().pageItemsMap[pageId]).toEqual([]);
    expect(q("translate-run")).not.toBeNull();
  });
});

describe("the options and the PDF mode", () => {
  it("flips an option with its card and sets the target language", async () => {
    const store = newStore();
    await addImage(store);
    const { q, text } = await draw(store);
    await userEvent.click(q("option-make-boxes")!);
    expect(store.getState().translateOptions).toEqual({ makeBoxes: false, extractTranslate: true });
    await userEvent.click(q("target-JP")!);
    expect(store.getState().lang).toBe("JP");
    expect(q("target-JP")!.getAttribute("aria-pressed")).toBe("true");
    expect(text("option-extract-translate")).toContain("원문 OCR + 日本語 번역");
    expect(q("pdf-mode-text")).toBeNull();
  });

  it("hides the options in PDF text mode and opens the image mode's details", async () => {
    const store = newStore();
    store.getState().setPdfProcessMode("text");
    await addPdf(store, 1);
    const { q } = await draw(store);
    expect(q("option-make-boxes")).toBeNull();
    expect(q("pdf-mode-details")).toBeNull();
    await userEvent.click(q("pdf-mode-image")!);
    expect(store.getState().pdfProcessMode).toBe("image");
    expect(q("option-make-boxes")).not.toBeNull();
    await userEvent.click(q("pdf-mode-details")!);
    await expect.poll(() => q("pdf-mode-details-text")?.textContent ?? "").toContain("스캔+글자 재작업");
    expect(q("batch-box")).toBeNull(); // one page only
  });

  it("speaks English and Japanese", async () => {
    for (const [lang, heading, run] of [["EN", "Translate to", "Run"], ["JP", "この言語に翻訳", "実行"]] as const) {
      const store = newStore();
      await addImage(store);
      const { root, q } = await draw(store, lang);
      expect(root.textContent).toContain(heading);
      expect(q("translate-run")!.textContent).toBe(run);
      await unmountAll();
    }
  });
});

describe("the batch box", () => {
  it("keeps a chosen last page when the tab is shown again, and follows only a new page count", async () => {
    const store = newStore();
    store.getState().setPdfProcessMode("image");
    await addPdf(store, 4);
    let { q } = await draw(store);
    await settle();
    await userEvent.fill(q("batch-to") as HTMLInputElement, "2");
    expect(store.getState().batchToPage).toBe(2);
    // Another tab and back: the controls are drawn anew.
    await unmountAll();
    ({ q } = await draw(store));
    await settle();
    expect(store.getState().batchToPage).toBe(2);
    expect((q("batch-to") as HTMLInputElement).value).toBe("2");
    await addPdf(store, 6);
    await settle();
    expect(store.getState().batchToPage).toBe(6);
  });

  it("follows the page count, keeps its fields within the file and asks before it starts", async () => {
    const store = newStore();
    store.getState().setPdfProcessMode("image");
    await addPdf(store, 4);
    const { q, text } = await draw(store);
    await settle();
    expect(store.getState().batchToPage).toBe(4);
    expect(text("batch-box")).toContain("총 4장");
    expect(text("batch-start")).toBe("4장 일괄 번역");
    const from = q("batch-from") as HTMLInputElement;
    await userEvent.fill(from, "9");
    expect(store.getState().batchFromPage).toBe(4);
    await userEvent.fill(from, "0");
    expect(store.getState().batchFromPage).toBe(1);
    await userEvent.fill(q("batch-to") as HTMLInputElement, "2");
    expect(text("batch-start")).toBe("2장 일괄 번역");
    await userEvent.click(q("batch-all")!);
    expect([store.getState().batchFromPage, store.getState().batchToPage]).toEqual([1, 4]);
    await userEvent.click(q("batch-start")!);
    await expect.poll(() => store.getState().openDialog?.kind).toBe("confirm");
    const open = store.getState().openDialog as { message: string; title?: string };
    expect(open.message).toBe("페이지 1 ~ 4 (총 4장) 일괄 번역하시겠습니까?\n평균 1장당 5~10초, 총 1분 정도 예상됩니다.");
    expect(open.title).toBe("일괄 번역");
    await settle(() => store.getState().answerDialog("confirm", false));
    expect(transport.calls).toHaveLength(0);
  });
});

describe("the work overlay", () => {
  it("covers the window in the translate tab, takes presses and keys, and cancels", async () => {
    const store = newStore();
    await addImage(store);
    const beneath = vi.fn();
    const keys = vi.fn();
    window.addEventListener("keydown", keys);
    const { root, q } = await draw(store);
    root.querySelector("[data-testid=target-EN]")!.addEventListener("click", beneath);
    const running = store.getState().runTranslate();
    await transport.next();
    await expect.poll(() => q("work-overlay") !== null).toBe(true);
    const overlay = q("work-overlay")!;
    expect(overlay.textContent).toContain("작업 중…");
    expect(overlay.textContent).toContain("작업이 끝날 때까지 다른 동작은 불가능합니다.");
    const box = q("target-EN")!.getBoundingClientRect();
    const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
    expect(overlay.contains(hit)).toBe(true);
    expect(document.activeElement).toBe(q("work-cancel"));
    await userEvent.click(q("target-EN")!, { force: true });
    expect(beneath).not.toHaveBeenCalled();
    expect(overlay.contains(document.activeElement)).toBe(true);
    await userEvent.keyboard("{Delete}z");
    expect(keys).not.toHaveBeenCalled();
    window.removeEventListener("keydown", keys);

    await userEvent.click(q("work-cancel")!);
    expect(store.getState().translating).toBe(false);
    await expect.poll(() => q("work-overlay")).toBeNull();
    expect(store.getState().chatMessages.at(-1)!.content).toBe("취소됨 — 백엔드 응답은 무시됩니다");
    transport.calls[0]!.resolve({ patches: [], width: 0, height: 0, stats: null });
    await running;
  });

  it("shows only the notice in another tab, with the tip for the seconds passed", async () => {
    const store = newStore();
    store.getState().setMode("search");
    const { q, text } = await draw(store);
    await settle(() => store.getState().setTranslatingExternal(true));
    await expect.poll(() => q("work-toast") !== null).toBe(true);
    expect(q("work-overlay")).toBeNull();
    expect(getComputedStyle(q("work-toast")!).pointerEvents).toBe("none");
    for (const [seconds, tip] of [
      [59, "평균 60초 정도 걸려요. 조금만 기다려주세요."],
      [60, "복잡한 작업이라 시간이 걸리네요. 최대 3분까지 소요될 수 있어요."],
      [180, "예상보다 오래 걸리고 있어요. 곧 결과 또는 오류가 표시됩니다."],
    ] as const) {
      await settle(() => store.getState().setElapsedSec(seconds));
      expect(text("work-elapsed")).toBe(`${seconds}초 경과`);
      expect(text("work-tip")).toBe(tip);
    }
    await settle(() => store.getState().setTranslatingExternal(false));
    await expect.poll(() => q("work-toast")).toBeNull();
  });

  it("counts the seconds while the work runs", async () => {
    const store = newStore();
    const { text } = await draw(store);
    await settle(() => store.getState().setTranslatingExternal(true));
    await expect.poll(() => text("work-elapsed"), { timeout: 10_000 }).toBe("1초 경과");
    await settle(() => store.getState().setTranslatingExternal(false));
    expect(store.getState().elapsedSec).toBe(0);
  });
});

describe("handleItemDoubleClick", () => {
  it("is what the list's double click reaches", async () => {
    const store = newStore();
    const pageId = await addImage(store);
    store.getState().setItems([item("a")]);
    store.getState().handleItemDoubleClick("a");
    expect(store.getState().pageItemsMap[pageId]![0]!.visible).toBe(false);
  });
});
