// The background rebuild of the translated PDF over a real store: when it runs, what it shows,
// and which results it throws away. The build and the renderer are the test's, so it can hold
// each build open and count what was opened and closed.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { createAppStore, type AppStore } from "../../shell/store";
import type { BuildResult } from "../export";
import type { DocPage, PageItem, UploadedFile } from "../model/records";
import { REBUILD_PAUSE_MS, watchTranslatedPdf } from "./watchTranslatedPdf";

interface FakeDoc {
  tag: number;
  destroyed: boolean;
  destroy(): Promise<void>;
}

function fakeDoc(tag: number): FakeDoc {
  const doc: FakeDoc = {
    tag,
    destroyed: false,
    destroy: async () => {
      doc.destroyed = true;
    },
  };
  return doc;
}

interface HeldBuild {
  resolve(result: BuildResult): void;
  reject(reason: unknown): void;
}

let store: AppStore;
let builds: HeldBuild[];
let opened: FakeDoc[];
let stop: () => void;
/** When set, each opening waits until the test calls the release it leaves here. */
let holdOpen: { release: (() => void) | null } | null;

function okResult(tag: number): BuildResult {
  return {
    ok: true,
    bytes: new Uint8Array([tag]),
    baseName: "r",
    fileName: "r_KO_translated.pdf",
    itemCount: 1,
    pageCount: 1,
    leftOut: 0,
    leftOutDetail: { notPlaced: 0, linesSkipped: 0, missingGlyphs: 0, cutOff: 0 },
  };
}

function file(id: string, type: "pdf" | "image" = "pdf", kept = true): UploadedFile {
  return { id, name: `${id}.pdf`, type, pageCount: 1, rawData: kept ? new Uint8Array([1, 2, 3]) : undefined };
}

function page(id: string, fileId: string): DocPage {
  const doc = {} as PDFDocumentProxy;
  return { id, fileId, pageNumInFile: 1, source: { kind: "pdf-page", doc, pageNum: 1 }, width: 0, height: 0 };
}

function item(text: string): PageItem {
  return { id: `i-${text}`, x: 0, y: 0, w: 10, h: 10, original: "o", translated: text, text, visible: true, fontSize: 10, selected: false };
}

/** Two PDF files of one page each, the first current, in PDF text mode. */
function loadDocument(items: PageItem[] = []) {
  store.setState({
    uploadedFiles: [file("f1"), file("f2")],
    pages: [page("p1", "f1"), page("p2", "f2")],
    currentPageId: "p1",
    pageItemsMap: { p1: items },
    pdfProcessMode: "text",
  });
}

function setItems(items: PageItem[]) {
  store.setState({ pageItemsMap: { ...store.getState().pageItemsMap, p1: items } });
}

/** Lets the fake build's and renderer's promises run. */
async function flush() {
  for (let i = 0; i < 5; i++) await Promise.resolve();
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  store = createAppStore({ now: () => 0 });
  builds = [];
  opened = [];
  holdOpen = null;
  stop = watchTranslatedPdf(store, {
    build: () => new Promise<BuildResult>((resolve, reject) => builds.push({ resolve, reject })),
    open: async (bytes) => {
      const doc = fakeDoc(bytes[0]!);
      opened.push(doc);
      const hold = holdOpen;
      if (hold) await new Promise<void>((r) => (hold.release = r));
      return doc as unknown as PDFDocumentProxy;
    },
  });
});
afterEach(() => {
  stop();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const shownTag = () => (store.getState().translatedPdfDoc as unknown as FakeDoc | null)?.tag ?? null;

describe("watchTranslatedPdf", () => {
  it("builds at once for the first translation and shows the result", async () => {
    loadDocument();
    vi.advanceTimersByTime(0);
    expect(builds).toHaveLength(0); // no translated item yet
    expect(store.getState().pdfTextPreviewPreparing).toBe(false);

    setItems([item("hello")]);
    expect(store.getState().pdfTextPreviewPreparing).toBe(true);
    vi.advanceTimersByTime(0);
    expect(builds).toHaveLength(1);
    builds[0]!.resolve(okResult(1));
    await flush();
    expect(shownTag()).toBe(1);
    expect(store.getState().pdfTextPreviewPreparing).toBe(false);
  });

  it("once one is shown, rebuilds 1500 ms after the last of a burst of changes and closes the old one", async () => {
    loadDocument([item("a")]);
    vi.advanceTimersByTime(0);
    builds[0]!.resolve(okResult(1));
    await flush();

    setItems([item("b")]);
    vi.advanceTimersByTime(1000);
    setItems([item("c")]);
    vi.advanceTimersByTime(REBUILD_PAUSE_MS - 1);
    expect(builds).toHaveLength(1);
    expect(store.getState().pdfTextPreviewPreparing).toBe(false); // the shown PDF stays meanwhile
    vi.advanceTimersByTime(1);
    expect(builds).toHaveLength(2);
    builds[1]!.resolve(okResult(2));
    await flush();
    expect(shownTag()).toBe(2);
    expect(opened[0]!.destroyed).toBe(true);
    expect(opened[1]!.destroyed).toBe(false);
  });

  it("throws away a build overtaken by a newer change", async () => {
    loadDocument([item("a")]);
    vi.advanceTimersByTime(0);
    setItems([item("b")]); // while the first build runs; none is shown, so again at once
    vi.advanceTimersByTime(0);
    expect(builds).toHaveLength(2);
    builds[1]!.resolve(okResult(2));
    await flush();
    builds[0]!.resolve(okResult(1));
    await flush();
    expect(shownTag()).toBe(2);
    expect(opened.map((d) => d.tag)).toEqual([2]); // the stale result is never opened

    // Overtaken while its document is being opened: opened, then closed unshown.
    holdOpen = { release: null };
    setItems([item("c")]);
    vi.advanceTimersByTime(REBUILD_PAUSE_MS);
    builds[2]!.resolve(okResult(3));
    await flush();
    expect(holdOpen.release).not.toBeNull();
    setItems([item("d")]);
    holdOpen.release!();
    await flush();
    expect(shownTag()).toBe(2);
    expect(opened.map((d) => [d.tag, d.destroyed])).toEqual([
      [2, false],
      [3, true],
    ]);
  });

  it("keeps the shown PDF when a build is refused or fails, and shows the page again when none is shown", async () => {
    loadDocument([item("a")]);
    vi.advanceTimersByTime(0);
    builds[0]!.resolve({ ok: false, message: "❌ PDF 인코딩 실패" });
    await flush();
    expect(shownTag()).toBeNull();
    expect(store.getState().pdfTextPreviewPreparing).toBe(false);
    expect(console.warn).toHaveBeenCalledWith("[translatedPdfDoc] build NOT OK:", "❌ PDF 인코딩 실패");

    setItems([item("b")]);
    vi.advanceTimersByTime(0);
    builds[1]!.resolve(okResult(2));
    await flush();
    setItems([item("c")]);
    vi.advanceTimersByTime(REBUILD_PAUSE_MS);
    builds[2]!.reject(new Error("boom"));
    await flush();
    expect(shownTag()).toBe(2);
    expect(console.error).toHaveBeenCalledWith("[translatedPdfDoc] build failed:", expect.any(Error));
  });

  it("drops the shown PDF for another mode, another active file, or no translated text", async () => {
    const cases: { name: string; change: () => void }[] = [
      { name: "image mode", change: () => store.setState({ pdfProcessMode: "image" }) },
      { name: "another file", change: () => store.setState({ currentPageId: "p2" }) },
      { name: "blank text", change: () => setItems([item("  ")]) },
      { name: "bytes gone", change: () => store.setState({ uploadedFiles: [file("f1", "pdf", false), file("f2")] }) },
    ];
    for (const c of cases) {
      loadDocument([item(`${c.name} a`)]);
      vi.advanceTimersByTime(REBUILD_PAUSE_MS);
      builds.at(-1)!.resolve(okResult(opened.length + 1));
      await flush();
      const doc = opened.at(-1)!;
      expect(shownTag(), c.name).toBe(doc.tag);
      c.change();
      expect(shownTag(), c.name).toBeNull();
      expect(doc.destroyed, c.name).toBe(true);
      expect(store.getState().pdfTextPreviewPreparing, c.name).toBe(false);
      const before = builds.length;
      vi.advanceTimersByTime(REBUILD_PAUSE_MS);
      expect(builds.length, c.name).toBe(before);
      store.setState({ uploadedFiles: [], pages: [], currentPageId: null, pageItemsMap: {} });
    }
  });

  it("closes the shown PDF at once when the active file changes to another translated one", async () => {
    loadDocument([item("a")]);
    store.setState({ pageItemsMap: { p1: [item("a")], p2: [item("b")] } });
    vi.advanceTimersByTime(0);
    builds.at(-1)!.resolve(okResult(1));
    await flush();
    expect(shownTag()).toBe(1);
    store.setState({ currentPageId: "p2" });
    expect(shownTag()).toBeNull();
    expect(store.getState().pdfTextPreviewPreparing).toBe(true);
    vi.advanceTimersByTime(0); // none shown any more: at once
    builds.at(-1)!.resolve(okResult(2));
    await flush();
    expect(shownTag()).toBe(2);
  });
});
