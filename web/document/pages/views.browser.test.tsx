import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { userEvent } from "vitest/browser";
import { setTransport } from "../../shell/bridge";
import { createAppStore, type AppStore } from "../../shell/store";
import { FakeTransport } from "../../testing/fakeTransport";
import { settle, unmountAll } from "../../testing/render";
import { useAppStore } from "../../shell/store";
import { deriveDocumentView } from "../model/documentOps";
import { DocumentGridSlot, DocumentThumbnailStrip } from "../../shell/FrameSlots";
import { FileList } from "./FileList";
import { openPdfDocument } from "../load/pdfDocument";
import { dataUrlOf, pdfBytes, pngBytes } from "../testing/fixtures";
import { renderInPanelColumn } from "../testing/panelColumn";
import { pointerDrag } from "../testing/pointerDrag";
import type { PictureCache } from "./thumbnailCache";
import { useThumbnails } from "./useThumbnails";

let store: AppStore;
let root: HTMLElement;

function ConnectedFileList({ disabled = false }: { disabled?: boolean }) {
  const files = useAppStore((s) => s.uploadedFiles);
  const state = useAppStore((s) => s);
  return (
    <FileList
      uploadedFiles={files}
      activeFileId={deriveDocumentView(state).activeFileId}
      disabled={disabled}
      onDeleteFiles={state.handleDeleteFiles}
      onReorderFiles={state.handleReorderFiles}
      onNavigateToFile={state.handleNavigateToFile}
    />
  );
}

async function mount(children: React.ReactNode) {
  root = await renderInPanelColumn(store, children);
}

const get = (id: string) => root.querySelector<HTMLElement>(`[data-testid="${id}"]`);
const all = (id: string) => [...root.querySelectorAll<HTMLElement>(`[data-testid="${id}"]`)];
const s = () => store.getState();
const fileNames = () => s().uploadedFiles.map((f) => f.name);
const currentIndex = () => s().pages.findIndex((p) => p.id === s().currentPageId);
/** Waits until n pictures are in: a tile whose picture arrives while it is being clicked is a moving target. */
const pictured = (testId: string, n: number) => vi.waitFor(() => expect(all(testId)).toHaveLength(n), { timeout: 10000 });

async function addImages(names: string[]) {
  const dataUrl = await dataUrlOf(await pngBytes(30, 40), "image/png");
  for (const name of names) await settle(() => s().handleImageLoaded(dataUrl, 30, 40, name));
}

beforeEach(() => {
  setTransport(new FakeTransport());
  store = createAppStore();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(async () => {
  vi.useRealTimers();
  await unmountAll();
  vi.restoreAllMocks();
});

describe("file list", () => {
  it("is collapsed at first with four files and expanded with three", async () => {
    await addImages(["a", "b", "c", "d"]);
    await mount(<ConnectedFileList />);
    expect(get("file-list-count")!.textContent).toBe("파일 4");
    expect(all("file-row")).toHaveLength(0);
    await settle(() => userEvent.click(get("file-list-toggle")!));
    expect(all("file-row")).toHaveLength(4);
    await unmountAll();

    store = createAppStore();
    await addImages(["a", "b", "c"]);
    await mount(<ConnectedFileList />);
    expect(all("file-row")).toHaveLength(3);
  });

  it("selects a range with Shift, takes one out with Ctrl, and deletes the selection", async () => {
    await addImages(["a", "b", "c"]);
    await mount(<ConnectedFileList />);
    const rows = () => all("file-row");
    await settle(() => userEvent.click(rows()[0]!));
    expect(rows()[0]!.dataset.active).toBe("true"); // plain click shows the file's first page
    await settle(() => userEvent.click(rows()[2]!, { modifiers: ["Shift"] }));
    expect(get("file-list-count")!.textContent).toBe("파일 3 · 선택 3");
    await settle(() => userEvent.click(rows()[1]!, { modifiers: ["Control"] }));
    expect(rows().map((r) => r.dataset.selected)).toEqual(["true", "false", "true"]);
    await settle(() => userEvent.click(get("file-list-delete")!));
    expect(fileNames()).toEqual(["b"]);
    expect(get("file-list-count")!.textContent).toBe("파일 1");
  });

  it("deletes one file from its row without asking", async () => {
    await addImages(["a", "b"]);
    await mount(<ConnectedFileList />);
    await settle(() => userEvent.click(all("file-delete")[0]!));
    expect(fileNames()).toEqual(["b"]);
    expect(get("confirm-dialog")).toBeNull();
  });

  it("reorders by dragging a row's grip onto another row", async () => {
    await addImages(["a", "b", "c"]);
    await mount(<ConnectedFileList />);
    await pointerDrag(all("file-grip")[0]!, all("file-row")[2]!);
    await settle();
    expect(fileNames()).toEqual(["b", "c", "a"]);
    await pointerDrag(all("file-grip")[2]!, all("file-row")[0]!);
    await settle();
    expect(fileNames()).toEqual(["a", "b", "c"]);
  });

  it("does not drag or delete while disabled, but still selects and navigates", async () => {
    await addImages(["a", "b"]);
    await mount(<ConnectedFileList disabled />);
    await pointerDrag(all("file-grip")[0]!, all("file-row")[1]!);
    await settle();
    expect(fileNames()).toEqual(["a", "b"]);
    expect((all("file-delete")[0] as HTMLButtonElement).disabled).toBe(true);
    await settle(() => userEvent.click(all("file-row")[0]!));
    expect(currentIndex()).toBe(0);
  });
});

describe("thumbnail strip", () => {
  it("is absent with one page and present with two", async () => {
    await mount(<DocumentThumbnailStrip />);
    await addImages(["a"]);
    expect(get("thumbnail-strip")).toBeNull();
    await addImages(["b"]);
    expect(get("thumbnail-strip")).not.toBeNull();
  });

  it("shows its pictures, the position and the toasts at both ends", async () => {
    await addImages(["a", "b", "c"]);
    await mount(<DocumentThumbnailStrip />);
    await vi.waitFor(() => expect(all("thumb-picture")).toHaveLength(3), { timeout: 15_000 });
    expect(get("strip-position")!.textContent).toBe("3/3");
    await settle(() => userEvent.click(get("strip-next")!));
    expect(get("strip-toast")!.textContent).toBe("마지막 페이지 입니다");
    await settle(() => userEvent.click(get("strip-previous")!));
    await settle(() => userEvent.click(get("strip-previous")!));
    expect(currentIndex()).toBe(0);
    await settle(() => userEvent.click(get("strip-previous")!));
    expect(get("strip-toast")!.textContent).toBe("첫번째 페이지 입니다");
    expect(currentIndex()).toBe(0);
  });

  it("lets the toast go after 1.4 s", async () => {
    await addImages(["a", "b"]);
    await mount(<DocumentThumbnailStrip />);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    act(() => get("strip-next")!.click());
    expect(get("strip-toast")!.textContent).toBe("마지막 페이지 입니다");
    act(() => vi.advanceTimersByTime(1000));
    act(() => get("strip-next")!.click()); // a new toast starts the time again
    act(() => vi.advanceTimersByTime(1399));
    expect(get("strip-toast")).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(get("strip-toast")).toBeNull();
  });

  it("jumps to a typed position and switches to the grid and back", async () => {
    await addImages(["a", "b", "c"]);
    await mount(<DocumentThumbnailStrip />);
    await settle(() => userEvent.click(get("strip-position")!.querySelector("[role=button]")!));
    await settle(() => userEvent.keyboard("{Control>}a{/Control}1{Enter}"));
    expect(currentIndex()).toBe(0);
    expect(get("strip-view")!.textContent).toBe("전체");
    await settle(() => userEvent.click(get("strip-view")!));
    expect(s().viewerMode).toBe("grid");
    expect(get("strip-view")!.textContent).toBe("작업");
  });

  it("deletes a page on right-click without asking and makes a thumbnail's page current on click", async () => {
    await addImages(["a", "b", "c"]);
    await mount(<DocumentThumbnailStrip />);
    await pictured("thumb-picture", 3);
    await settle(() => userEvent.click(all("thumb")[0]!));
    expect(currentIndex()).toBe(0);
    await settle(() => userEvent.click(all("thumb")[1]!, { button: "right" }));
    expect(fileNames()).toEqual(["a", "c"]);
    expect(get("confirm-dialog")).toBeNull();
  });

  it("drags a thumbnail across groups", async () => {
    await addImages(["a", "b", "c"]);
    await mount(<DocumentThumbnailStrip />);
    expect(all("strip-group")).toHaveLength(3);
    await pictured("thumb-picture", 3);
    const first = s().pages[0]!.id;
    await settle(() => userEvent.hover(all("thumb")[0]!));
    await pointerDrag(all("thumb-grip")[0]!, all("thumb")[2]!);
    await settle();
    expect(s().pages.map((p) => p.id).indexOf(first)).toBe(2);
    expect(fileNames()).toEqual(["a", "b", "c"]); // the files keep their order; only pages moved
  });

  it("drags a thumbnail far down a long strip once it is scrolled to", async () => {
    const names = Array.from({ length: 40 }, (_, i) => `f${i + 1}`);
    await addImages(names);
    await mount(<DocumentThumbnailStrip />);
    await settle(() => get("thumbnail-strip")!.scrollTo({ top: 1e6 }));
    await pictured("thumb-picture", 40);
    const last = s().pages[39]!.id;
    await vi.waitFor(() => expect(all("thumb")[39]!.querySelector("[data-testid=thumb-grip]")!.getAttribute("role")).toBe("button"), { timeout: 10000 });
    await settle(() => userEvent.hover(all("thumb")[39]!));
    await pointerDrag(all("thumb-grip")[39]!, all("thumb")[37]!);
    await settle();
    expect(s().pages.map((p) => p.id).indexOf(last)).toBe(37);
  });

  it("keeps the thumbnails it has up when a short list grows long", async () => {
    await addImages(Array.from({ length: 48 }, (_, i) => `f${i + 1}`));
    await mount(<DocumentThumbnailStrip />);
    expect(all("thumb")).toHaveLength(48);
    const dataUrl = await dataUrlOf(await pngBytes(30, 40), "image/png");
    act(() => void s().handleImageLoaded(dataUrl, 30, 40, "f49"));
    expect(all("thumb").length).toBeGreaterThanOrEqual(48);
    await vi.waitFor(() => expect(all("thumb")).toHaveLength(49), { timeout: 10000 });
  });

  it("while a translation runs: no drag and no previous/next, but clicks and right-click delete still work", async () => {
    await addImages(["a", "b", "c"]);
    await settle(() => store.setState({ translating: true }));
    await mount(<DocumentThumbnailStrip />);
    await pictured("thumb-picture", 3);
    const order = s().pages.map((p) => p.id);
    await settle(() => userEvent.hover(all("thumb")[0]!));
    await pointerDrag(all("thumb-grip")[0]!, all("thumb")[2]!);
    await settle();
    expect(s().pages.map((p) => p.id)).toEqual(order);
    await settle(() => userEvent.click(all("thumb")[0]!));
    expect(currentIndex()).toBe(0);
    expect((get("strip-next") as HTMLButtonElement).disabled).toBe(true);
    await settle(() => userEvent.click(all("thumb")[2]!, { button: "right" }));
    expect(fileNames()).toEqual(["a", "b"]);
  });

  it("shows only the active file's pages when a PDF is loaded, and counts all pages", async () => {
    await addImages(["capture"]);
    const doc = await openPdfDocument(await pdfBytes(3));
    await settle(() => s().handlePdfLoaded(doc, "doc.pdf"));
    await mount(<DocumentThumbnailStrip />);
    expect(all("thumb")).toHaveLength(3);
    expect(get("strip-position")!.textContent).toBe("2/4");
    // PDF pages fill in one by one with rendered pictures
    await vi.waitFor(() => expect(all("thumb-picture")).toHaveLength(3), { timeout: 10000 });
    expect(all("thumb-picture")[0]!.getAttribute("src")!.startsWith("data:image/png;base64,")).toBe(true);
  });
});

describe("page grid", () => {
  it("shows the groups, returns to the viewer on a click, and deletes on right-click", async () => {
    await addImages(["a", "b"]);
    await settle(() => s().setViewerMode("grid"));
    await mount(<DocumentGridSlot />);
    expect(get("grid-title")!.textContent).toBe("전체 페이지 미리보기 · 2장");
    expect(all("grid-group")[0]!.textContent).toContain("a · 1p");
    await pictured("grid-picture", 2);
    await settle(() => userEvent.click(all("grid-tile")[1]!, { button: "right" }));
    expect(fileNames()).toEqual(["a"]);
    await settle(() => userEvent.click(all("grid-tile")[0]!));
    expect(s().viewerMode).toBe("single");
    expect(get("page-grid")).toBeNull();
  });

  it("renders PDF tiles and closes with its button", async () => {
    const doc = await openPdfDocument(await pdfBytes(2));
    await settle(() => s().handlePdfLoaded(doc, "doc.pdf"));
    await settle(() => s().setViewerMode("grid"));
    await mount(<DocumentGridSlot />);
    expect(all("grid-tile")[0]!.textContent).toContain("로딩…");
    await vi.waitFor(() => expect(all("grid-picture")).toHaveLength(2), { timeout: 10000 });
    await settle(() => userEvent.click(get("grid-close")!));
    expect(s().viewerMode).toBe("single");
  });
});

describe("pictures of image pages", () => {
  it("shows a big image page as a small copy, the same one in the strip and the grid", async () => {
    const big = await dataUrlOf(await pngBytes(1200, 1800), "image/png");
    for (const name of ["p1", "p2"]) await settle(() => s().handleImageLoaded(big, 1200, 1800, name));
    await settle(() => s().setViewerMode("grid"));
    await mount(
      <>
        <DocumentThumbnailStrip />
        <DocumentGridSlot />
      </>,
    );
    await vi.waitFor(
      () => {
        expect(all("thumb-picture")).toHaveLength(2);
        expect(all("grid-picture")).toHaveLength(2);
      },
      { timeout: 20000 },
    );
    const thumb = all("thumb-picture")[0] as HTMLImageElement;
    const tile = all("grid-picture")[0] as HTMLImageElement;
    expect(thumb.src.startsWith("data:image/jpeg;base64,")).toBe(true);
    expect(tile.src).toBe(thumb.src);
    const density = Math.min(Math.max(devicePixelRatio, 1), 2);
    await vi.waitFor(() => expect([thumb.naturalWidth, thumb.naturalHeight]).toEqual([240 * density, 360 * density]), { timeout: 10000 });
  });

  it("keeps a small image page's own picture", async () => {
    await addImages(["a", "b"]);
    await mount(<DocumentThumbnailStrip />);
    await vi.waitFor(() => expect(all("thumb-picture")).toHaveLength(2), { timeout: 10000 });
    const own = s().pages[0]!.source;
    expect(own.kind === "image" && all("thumb-picture")[0]!.getAttribute("src") === own.dataUrl).toBe(true);
  });

  it("forgets the pictures of deleted pages, and all of them when the document is cleared", async () => {
    await addImages(["a", "b", "c"]);
    let cache: PictureCache | null = null;
    function Probe() {
      const pages = useAppStore((state) => state.pages);
      cache = useThumbnails(pages, { scale: 0.2, logTag: "[probe]" });
      return null;
    }
    await mount(<Probe />);
    await vi.waitFor(() => expect(cache!.size).toBe(3), { timeout: 10000 });
    await settle(() => s().handleDeletePage(s().pages[1]!.id));
    expect(cache!.size).toBe(2);
    await settle(() => s().handleClear());
    expect(cache!.size).toBe(0);
  });
});
