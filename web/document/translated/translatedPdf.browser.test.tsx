// The translated-PDF buttons, the preview dialog and the page's half of a download, drawn in a
// real engine over a real store, with the real writer and renderer.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { userEvent } from "vitest/browser";
import { setTransport, type CommandArgs, type EventHandler, type Transport } from "../../shell/bridge";
import { I18nProvider } from "../../shell/I18nContext";
import { AppStoreProvider, createAppStore, type AppStore } from "../../shell/store";
import { dialogOfKind } from "../../shell/dialogs/dialogSlice";
import type { LangCode } from "../../shell/i18n";
import { pdfBytes } from "../testing/fixtures";
import type { PageItem } from "../model/records";
import { render, settle, unmountAll } from "../../testing/render";
import { TranslateControls } from "../../panel/translate/TranslateControls";
import { PdfPreviewModal } from "./PdfPreviewModal";
import { TranslatedPdfRoot } from "./TranslatedPdfRoot";
import { OBJECT_URL_LIFETIME_MS, downloadPdfBytes } from "./downloadPdfBytes";
import { openPdfDocument } from "../load/pdfDocument";
import { DocumentThumbnailStrip } from "../../shell/FrameSlots";

vi.setConfig({ testTimeout: 60_000 });

/** Answers every call with null and keeps the page's event handlers so a test can dispatch to them. */
class EventTransport implements Transport {
  readonly handlers = new Map<string, Set<EventHandler>>();
  invoke(_name: string, _args: CommandArgs): Promise<unknown> {
    return Promise.resolve(null);
  }
  windowLabel(): string {
    return "main";
  }
  addListener(event: string, handler: EventHandler): () => void {
    let set = this.handlers.get(event);
    if (!set) this.handlers.set(event, (set = new Set()));
    set.add(handler);
    return () => set.delete(handler);
  }
  dispatch(event: string, payload: unknown) {
    for (const handler of this.handlers.get(event) ?? []) handler(payload);
  }
}

/** Downloads the page starts: the anchor's name and the bytes behind its object address. */
interface Started {
  name: string;
  url: string;
}

let transport: EventTransport;
let previous: Transport;
let started: Started[];

beforeEach(() => {
  localStorage.clear();
  transport = new EventTransport();
  previous = setTransport(transport);
  started = [];
  // The web view would hand the download to the shell; here the click is noted instead.
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
    if (this.download) started.push({ name: this.download, url: this.href });
  });
});
afterEach(async () => {
  await unmountAll();
  vi.restoreAllMocks();
  vi.useRealTimers();
  setTransport(previous);
  localStorage.clear();
});

function item(id: string, text: string, y: number): PageItem {
  return { id, x: 60, y, w: 300, h: 20, original: "src", translated: text, text, visible: true, fontSize: 12, selected: false };
}

async function storeWithPdf(options: { pages?: number; keepBytes?: boolean; lang?: LangCode } = {}) {
  const store = createAppStore();
  const bytes = await pdfBytes(options.pages ?? 2, [400, 500]);
  if (options.keepBytes === false) {
    store.getState().handlePdfLoaded(await openPdfDocument(bytes), "report.pdf");
  } else {
    await store.getState().ingestPdfBuffer(bytes, "report.pdf");
  }
  store.getState().handleLangChange(options.lang ?? "EN");
  store.getState().setPdfProcessMode("image"); // no background rebuild unless a test asks for it
  return store;
}

function setItemsOfPage(store: AppStore, index: number, items: PageItem[]) {
  const page = store.getState().pages[index]!;
  store.getState().setCurrentPageId(page.id);
  store.getState().setItems(items);
}

async function draw(store: AppStore, uiLang: LangCode = "EN") {
  store.getState().setUiLang(uiLang);
  const root = await render(
    <AppStoreProvider store={store}>
      <I18nProvider uiLang={uiLang} setUiLang={() => {}}>
        <div style={{ width: 320 }}>
          <TranslateControls />
        </div>
        <TranslatedPdfRoot />
      </I18nProvider>
    </AppStoreProvider>,
  );
  const q = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`);
  return { root, q };
}

function logLines(store: AppStore): string[] {
  return store.getState().chatMessages.map((m) => m.content);
}

async function bytesAt(url: string): Promise<Uint8Array> {
  return new Uint8Array(await (await fetch(url)).arrayBuffer());
}

describe("export buttons", () => {
  it("show only for a PDF with kept bytes and translated text", async () => {
    const kept = await storeWithPdf();
    const { q } = await draw(kept);
    expect(q("export-buttons")).toBeNull();
    await settle(() => setItemsOfPage(kept, 1, [item("a", "   ", 100)]));
    expect(q("export-buttons")).toBeNull();
    await settle(() => setItemsOfPage(kept, 1, [item("a", "Hello", 100)]));
    expect(q("export-preview")?.textContent).toBe("Preview result");
    expect(q("export-download")?.textContent).toBe("Download");
    expect(q("export-download")?.title).toBe("Embed translation into original PDF and download (all pages)");
    // The items of another page keep them while the viewer shows page 1.
    await settle(() => kept.getState().setCurrentPageId(kept.getState().pages[0]!.id));
    expect(q("export-buttons")).not.toBeNull();
    await unmountAll();

    const notKept = await storeWithPdf({ keepBytes: false });
    await settle(() => setItemsOfPage(notKept, 0, [item("a", "Hello", 100)]));
    const second = await draw(notKept);
    expect(second.q("export-buttons")).toBeNull();
  });

  it("download writes the file, logs start and result, and names it after the file and target", async () => {
    const store = await storeWithPdf({ pages: 3 });
    await settle(() => setItemsOfPage(store, 1, [item("a", "Hello there", 100), item("b", "Second line", 140)]));
    const { q } = await draw(store, "KO");
    expect(q("export-download")?.textContent).toBe("다운로드");

    await userEvent.click(q("export-download")!);
    await expect.poll(() => started.length, { timeout: 30_000 }).toBe(1);
    expect(started[0]!.name).toBe("report_EN_translated.pdf");
    const doc = await openPdfDocument(await bytesAt(started[0]!.url));
    expect(doc.numPages).toBe(3);
    const text = (await (await doc.getPage(2)).getTextContent()).items.map((i) => ("str" in i ? i.str : "")).join(" ");
    expect(text).toContain("Hello there");
    await doc.destroy();
    await expect.poll(() => store.getState().exportingPdf).toBe(false);
    expect(logLines(store)).toEqual(["📥 번역본 PDF 생성 중... (폰트 다운로드 포함, 첫 실행 시 5~15초)", "✅ 2개 항목, 3페이지 export 완료"]);
  });

  it("tells how many items did not make it into the PDF", async () => {
    // No font addresses here: the standard font draws the Latin item and cannot draw the Korean one.
    const store = await storeWithPdf();
    await settle(() => setItemsOfPage(store, 0, [item("a", "Latin text", 100), item("b", "한국어 문장", 140)]));
    const { q } = await draw(store, "EN");
    await userEvent.click(q("export-download")!);
    await expect.poll(() => store.getState().exportingPdf, { timeout: 30_000 }).toBe(false);
    const result = logLines(store).at(-1)!;
    expect(result.split("\n")[0]).toBe("✅ Exported 2 items across 2 pages");
    expect(result).toContain("1 items could not be fully written");
  });

  it("each blocks the other while it works, with a spinner and the working label", async () => {
    const store = await storeWithPdf();
    await settle(() => setItemsOfPage(store, 0, [item("a", "Hello", 100)]));
    const { q } = await draw(store, "JP");
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const real = store.getState().buildTranslatedPdf;
    store.setState({ buildTranslatedPdf: () => gate.then(real) });

    await userEvent.click(q("export-download")!);
    expect(q("export-download")?.textContent).toBe("生成中…");
    expect(q("export-download")?.querySelector(".animate-spin")).not.toBeNull();
    expect((q("export-preview") as HTMLButtonElement).disabled).toBe(true);
    // A second click of either, through the actions themselves, does nothing.
    await store.getState().handlePreviewPdfClick();
    await store.getState().handleExportPdfClick();
    expect(dialogOfKind(store.getState().openDialog, "pdfPreview")).toBeNull();
    expect(logLines(store).filter((l) => l.startsWith("📥"))).toHaveLength(1);
    release();
    await expect.poll(() => started.length, { timeout: 30_000 }).toBe(1);
    await expect.poll(() => q("export-download")?.textContent).toBe("ダウンロード");
  });

  it("logs a refusal of the build and no download", async () => {
    const store = await storeWithPdf();
    await settle(() => setItemsOfPage(store, 0, [item("a", "Hello", 100)]));
    await draw(store, "EN");
    // The kept bytes go away behind the buttons' back (a file replaced under the same id).
    const files = store.getState().uploadedFiles.map((f) => ({ ...f, rawData: new Uint8Array() }));
    store.setState({ uploadedFiles: files });
    await store.getState().handleExportPdfClick();
    expect(logLines(store).at(-1)).toBe("Original PDF bytes were not preserved (please re-upload)");
    await store.getState().handlePreviewPdfClick();
    expect(logLines(store).at(-1)).toBe("Original PDF bytes were not preserved (please re-upload)");
    expect(dialogOfKind(store.getState().openDialog, "pdfPreview")).toBeNull();
    expect(started).toHaveLength(0);
  });
});

describe("preview", () => {
  it("opens at once while generating, then shows every page and downloads the same bytes", async () => {
    const store = await storeWithPdf({ pages: 3 });
    await settle(() => setItemsOfPage(store, 0, [item("a", "Hello", 100)]));
    const { q } = await draw(store, "EN");
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const real = store.getState().buildTranslatedPdf;
    store.setState({ buildTranslatedPdf: () => gate.then(real) });

    await userEvent.click(q("export-preview")!);
    await expect.poll(() => q("pdf-preview-waiting")?.textContent).toBe("Generating + rendering translated PDF...");
    expect(q("pdf-preview-file")?.textContent).toBe("· report_EN_translated.pdf");
    expect(q("pdf-preview-nav")).toBeNull();
    // Nothing to download while generating.
    store.getState().downloadFromPreview();
    expect(started).toHaveLength(0);

    release();
    await expect.poll(() => document.querySelectorAll('[data-testid="pdf-preview-sheet"]').length, { timeout: 30_000 }).toBe(3);
    expect(q("pdf-preview-count")?.textContent).toBe("/ 3");
    expect(q("pdf-preview-more")).toBeNull();
    const img = document.querySelector<HTMLImageElement>('[data-page="2"] img')!;
    expect(img.alt).toBe("Page 2");
    expect(img.src.startsWith("data:image/jpeg")).toBe(true);
    await img.decode();
    expect(img.naturalWidth).toBe(600); // 400 points at scale 1.5
    expect(logLines(store)).toEqual([]); // a preview logs only refusals and failures
    expect(store.getState().previewingPdf).toBe(false);

    await userEvent.click(q("pdf-preview-download")!);
    expect(started.map((s) => s.name)).toEqual(["report_EN_translated.pdf"]);
    const shown = dialogOfKind(store.getState().openDialog, "pdfPreview")!;
    expect(await bytesAt(started[0]!.url)).toEqual(shown.pdfBytes);

    await userEvent.keyboard("{Escape}");
    expect(q("pdf-preview")).toBeNull();
    expect(store.getState().openDialog).toBeNull();
  });
});

describe("the thumbnail strip beside a translated PDF", () => {
  it("goes while the viewer shows the translated PDF of the text mode and comes back with the pages", async () => {
    const store = await storeWithPdf({ pages: 2 });
    await render(
      <AppStoreProvider store={store}>
        <I18nProvider uiLang="EN" setUiLang={() => {}}>
          <div style={{ height: 600, display: "flex" }}>
            <DocumentThumbnailStrip />
          </div>
          <TranslatedPdfRoot />
        </I18nProvider>
      </AppStoreProvider>,
    );
    const strip = () => document.querySelector('[data-testid="thumbnail-strip"]');
    expect(strip()).not.toBeNull();
    await settle(() => {
      store.getState().setPdfProcessMode("text");
      setItemsOfPage(store, 0, [item("a", "Hello", 100)]);
    });
    await expect.poll(() => store.getState().translatedPdfDoc !== null, { timeout: 30_000 }).toBe(true);
    await expect.poll(strip, { timeout: 10_000 }).toBeNull();
    await settle(() => store.getState().setPdfProcessMode("image"));
    await expect.poll(strip, { timeout: 10_000 }).not.toBeNull();
  });
});

describe("PdfPreviewModal", () => {
  async function drawModal(bytes: Uint8Array | null, onClose = vi.fn()) {
    const props = { open: true, pdfBytes: bytes, fileName: "x_KO_translated.pdf", onClose, onDownload: vi.fn() };
    const root = await render(
      <I18nProvider uiLang="KO" setUiLang={() => {}}>
        <PdfPreviewModal {...props} />
      </I18nProvider>,
    );
    const rerender = async (p: Partial<typeof props>) => {
      await unmountAll();
      await render(
        <I18nProvider uiLang="KO" setUiLang={() => {}}>
          <PdfPreviewModal {...props} {...p} />
        </I18nProvider>,
      );
    };
    return { root, onClose, rerender };
  }
  const sheets = () => [...document.querySelectorAll<HTMLElement>('[data-testid="pdf-preview-sheet"]')];
  const q = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`);

  it("navigates by buttons, keys and the page field, and follows the scrolled page", async () => {
    const onClose = vi.fn();
    await drawModal(await pdfBytes(4, [400, 500]), onClose);
    await expect.poll(() => sheets().length, { timeout: 30_000 }).toBe(4);
    const field = q("pdf-preview-page") as HTMLInputElement;
    expect(field.value).toBe("1");
    expect((q("pdf-preview-prev") as HTMLButtonElement).disabled).toBe(true);
    expect(q("pdf-preview-prev")?.title).toBe("이전 페이지");

    await userEvent.click(q("pdf-preview-next")!);
    expect(field.value).toBe("2");
    await userEvent.keyboard("{PageDown}");
    await userEvent.keyboard("{ArrowDown}");
    expect(field.value).toBe("4");
    expect((q("pdf-preview-next") as HTMLButtonElement).disabled).toBe(true);
    await userEvent.keyboard("{ArrowDown}");
    expect(field.value).toBe("4");
    const list = q("pdf-preview-list")!;
    await expect.poll(() => Math.abs(sheets()[3]!.getBoundingClientRect().top - list.getBoundingClientRect().top - 24), { timeout: 5000 }).toBeLessThan(30);

    await userEvent.keyboard("{ArrowUp}");
    await userEvent.keyboard("{PageUp}");
    expect(field.value).toBe("2");

    // A typed number jumps there; a number past the end stops at the last page.
    await userEvent.tripleClick(field);
    await userEvent.keyboard("9");
    await userEvent.click(list);
    expect(field.value).toBe("4");

    // Scrolling by hand makes the page in the middle the current one.
    list.dispatchEvent(new WheelEvent("wheel", { bubbles: true, deltaY: -1000 }));
    list.scrollTop = 0;
    await expect.poll(() => field.value).toBe("1");

    expect(onClose).not.toHaveBeenCalled();
    await userEvent.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("waits without bytes, shows a failure for bytes that are no PDF, and drops old pages for new bytes", async () => {
    const { rerender } = await drawModal(null);
    expect(q("pdf-preview-waiting")?.textContent).toBe("번역본 PDF 생성 + 렌더링 중...");
    expect(sheets()).toHaveLength(0);

    await rerender({ pdfBytes: new TextEncoder().encode("not a pdf at all") });
    await expect.poll(() => q("pdf-preview-error")?.textContent ?? "", { timeout: 30_000 }).toMatch(/^❌ 미리보기 실패: ./);

    await rerender({ pdfBytes: await pdfBytes(1, [300, 300]) });
    await expect.poll(() => sheets().length, { timeout: 30_000 }).toBe(1);
    expect(q("pdf-preview-error")).toBeNull();
    expect(q("pdf-preview-count")?.textContent).toBe("/ 1");
  });

  it("abandons a rendering under way when the bytes change", async () => {
    const many = await pdfBytes(80, [400, 500]);
    const one = await pdfBytes(1, [200, 200]);
    const onClose = vi.fn();
    const props = { open: true, fileName: "f.pdf", onClose, onDownload: vi.fn() };
    const { default: React } = await import("react");
    let setBytes!: (b: Uint8Array) => void;
    function Switcher() {
      const [bytes, set] = React.useState<Uint8Array>(many);
      setBytes = set;
      return <PdfPreviewModal {...props} pdfBytes={bytes} />;
    }
    await render(
      <I18nProvider uiLang="EN" setUiLang={() => {}}>
        <Switcher />
      </I18nProvider>,
    );
    await expect.poll(() => sheets().length, { timeout: 30_000 }).toBeGreaterThan(0);
    expect(q("pdf-preview-more")?.textContent).toMatch(/^Rendering next pages\.\.\. \(\d+\/80\)$/);
    await settle(() => setBytes(one));
    await expect.poll(() => q("pdf-preview-count")?.textContent, { timeout: 30_000 }).toBe("/ 1");
    await expect.poll(() => sheets().length).toBe(1);
    // Give the abandoned rendering every chance to add pages of the old document.
    for (let i = 0; i < 20; i++) await settle();
    expect(sheets().map((s) => s.dataset.page)).toEqual(["1"]);
    expect(q("pdf-preview-more")).toBeNull();
  });
});

describe("downloads", () => {
  it("keeps the object address for a second, then releases it", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout"] });
    const bytes = new Uint8Array([0x25, 0x50, 0x44, 0x46]);
    downloadPdfBytes(bytes, "a.pdf");
    expect(started).toHaveLength(1);
    expect(await bytesAt(started[0]!.url)).toEqual(bytes);
    vi.advanceTimersByTime(OBJECT_URL_LIFETIME_MS - 1);
    expect(await bytesAt(started[0]!.url)).toEqual(bytes);
    vi.advanceTimersByTime(1);
    await expect(fetch(started[0]!.url)).rejects.toThrow();
    expect(document.querySelector("a[download]")).toBeNull();
  });

  it("logs a download the shell could not save", async () => {
    const store = await storeWithPdf();
    await draw(store, "JP");
    await expect.poll(() => transport.handlers.get("download://failed")?.size ?? 0).toBe(1);
    transport.dispatch("download://failed", { fileName: "r_KO_translated.pdf", error: "No space left on device" });
    expect(logLines(store)).toEqual(["❌ ダウンロード失敗: r_KO_translated.pdf — No space left on device"]);
  });
});
