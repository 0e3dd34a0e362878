import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { zipSync, strToU8 } from "fflate";
import { PDFDocument } from "pdf-lib";
import { setTransport } from "../../shell/bridge";
import { createAppStore, type AppStore } from "../../shell/store";
import { FakeTransport } from "../../testing/fakeTransport";
import { memoryStorage } from "../../testing/memoryStorage";
import { answerDialogs } from "../testing/dialogScript";
import { openPdfDocument } from "../load/pdfDocument";

async function pdfBytes(pages: number): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  for (let i = 0; i < pages; i++) pdf.addPage([595, 842]);
  return pdf.save();
}
async function pdfFile(name: string, pages: number): Promise<File> {
  return new File([(await pdfBytes(pages)) as Uint8Array<ArrayBuffer>], name, { type: "application/pdf" });
}
function zipFile(name: string, entries: Record<string, Uint8Array>): File {
  return new File([zipSync(entries) as Uint8Array<ArrayBuffer>], name, { type: "application/zip" });
}

let storage: ReturnType<typeof memoryStorage>;
let store: AppStore;

function start(entries: Record<string, string> = {}) {
  storage = memoryStorage(entries);
  vi.stubGlobal("localStorage", storage);
  store = createAppStore();
  return store;
}

beforeEach(() => {
  setTransport(new FakeTransport());
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
  start();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const names = () => store.getState().uploadedFiles.map((f) => f.name);

describe("PDF processing mode", () => {
  it.each([
    [{ qorvel_pdf_mode: "image" }, "image"],
    [{ qorvel_pdf_mode: "IMAGE" }, "text"],
    [{}, "text"],
  ])("starts from %j as %s and is stored on change", (entries, mode) => {
    expect(start(entries).getState().pdfProcessMode).toBe(mode);
    store.getState().setPdfProcessMode("image");
    expect(storage.data.get("qorvel_pdf_mode")).toBe("image");
  });
});

describe("loading one PDF", () => {
  it("adds a file with one page per PDF page, the first current, and keeps a copy of the bytes", async () => {
    const bytes = await pdfBytes(3);
    const doc = await openPdfDocument(bytes);
    store.getState().handlePdfLoaded(doc, undefined, bytes);
    const { uploadedFiles, pages, currentPageId } = store.getState();
    expect(uploadedFiles).toHaveLength(1);
    expect(uploadedFiles[0]).toMatchObject({ name: "pdf", type: "pdf", pageCount: 3 });
    expect(uploadedFiles[0]!.rawData).toEqual(bytes);
    expect(uploadedFiles[0]!.rawData).not.toBe(bytes);
    expect(pages.map((p) => [p.pageNumInFile, p.width, p.height])).toEqual([
      [1, 0, 0],
      [2, 0, 0],
      [3, 0, 0],
    ]);
    expect(currentPageId).toBe(pages[0]!.id);
    expect(pages[0]!.id.startsWith("page-")).toBe(true);
    expect(uploadedFiles[0]!.id.startsWith("file-")).toBe(true);
  });

  it("adds nothing while a translation runs", async () => {
    store.setState({ translating: true });
    const doc = await openPdfDocument(await pdfBytes(1));
    store.getState().handlePdfLoaded(doc, "a.pdf");
    expect(store.getState().handleImageLoaded("data:image/png;base64,AA", 1, 1)).toBeNull();
    await store.getState().handleFilesLoaded([await pdfFile("b.pdf", 1)]);
    expect(store.getState().pages).toEqual([]);
  });
});

describe("loading several files", () => {
  it.each([
    [["a.pdf", "b.png"], "PDF와 이미지(jpg/png 등)를 동시에 올릴 수 없습니다.\n같은 종류 파일끼리만 올려주세요."],
    [["a.zip", "b.zip"], "압축 파일(zip)은 한 번에 하나만 올릴 수 있습니다."],
    [["a.zip", "b.pdf"], "압축 파일(zip)은 다른 파일과 함께 올릴 수 없습니다.\nzip은 단독으로만 업로드하세요."],
  ])("refuses %j with a notice and loads nothing", async (fileNames, text) => {
    const { seen } = answerDialogs(store);
    const files = fileNames.map((n) => new File([strToU8("x")], n));
    await store.getState().handleFilesLoaded(files);
    expect(seen).toEqual([{ kind: "confirm", title: "업로드 불가", message: text, labels: ["확인", "확인"] }]);
    expect(store.getState().uploadedFiles).toEqual([]);
  });

  it("loads PDFs in order, makes the first page added current and lists what failed", async () => {
    store.getState().setRegions([{ id: "r", kind: "rect", x: 0, y: 0, w: 5, h: 5 }]);
    // What is shown behind the error notice when it opens.
    let behindNotice: { currentPageId: string | null; regions: number } | undefined;
    store.subscribe((state) => {
      if (state.openDialog?.kind === "confirm" && behindNotice === undefined)
        behindNotice = { currentPageId: state.currentPageId, regions: state.regions.length };
    });
    const { seen } = answerDialogs(store);
    const files = [
      await pdfFile("one.pdf", 2),
      new File([strToU8("not a pdf")], "broken.pdf"),
      new File([strToU8("hello")], "notes.txt"),
      await pdfFile("two.pdf", 1),
    ];
    await store.getState().handleFilesLoaded(files);
    expect(names()).toEqual(["one.pdf", "two.pdf"]);
    const { pages, currentPageId } = store.getState();
    expect(currentPageId).toBe(pages[0]!.id);
    expect(behindNotice).toEqual({ currentPageId: pages[0]!.id, regions: 0 });
    expect(seen).toHaveLength(1);
    expect(seen[0]).toMatchObject({ title: "파일 오류", labels: ["확인", "확인"] });
    expect(seen[0]!.message).toBe(
      "다음 파일을 열 수 없습니다 (손상되었거나 지원하지 않는 형식):\n• broken.pdf\n• notes.txt",
    );
  });

  it("shows twelve unreadable files as eight names and the tail", async () => {
    const { seen } = answerDialogs(store);
    const files = Array.from({ length: 12 }, (_, i) => new File([strToU8("?")], `f${i + 1}.doc`));
    await store.getState().handleFilesLoaded(files);
    const lines = seen[0]!.message.split("\n");
    expect(lines.slice(1)).toEqual([...files.slice(0, 8).map((f) => `• ${f.name}`), "…외 4개"]);
  });

  it.each([
    ["its file is deleted", (first: string) => store.getState().handleDeleteFiles([first])],
    ["the document is cleared", () => store.getState().handleClear()],
  ])("never points at a page that went while the load went on: %s", async (_, meanwhile) => {
    answerDialogs(store);
    // As soon as the first file is in, and while the second is still loading, the user acts.
    const unsubscribe = store.subscribe((state) => {
      if (state.uploadedFiles.length !== 1) return;
      unsubscribe();
      const first = state.uploadedFiles[0]!.id;
      queueMicrotask(() => meanwhile(first));
    });
    await store.getState().handleFilesLoaded([await pdfFile("one.pdf", 2), await pdfFile("two.pdf", 1)]);
    const { pages, currentPageId } = store.getState();
    expect(names()).toEqual(["two.pdf"]);
    expect(currentPageId).toBe(pages[0]!.id);
  });

  it("leaves the current page alone when a load adds nothing", async () => {
    answerDialogs(store);
    await store.getState().handleFilesLoaded([new File([strToU8("?")], "x.txt")]);
    expect(store.getState().currentPageId).toBeNull();
  });
});

describe("loading a zip of PDFs", () => {
  it("asks before loading, names each file after its entry and switches to the grid", async () => {
    const { seen } = answerDialogs(store, [true]);
    const zip = zipFile("docs.zip", {
      "x/b10.pdf": await pdfBytes(1),
      "x/b2.pdf": await pdfBytes(2),
      "x/readme.md": strToU8("#"),
    });
    await store.getState().handleFilesLoaded([zip]);
    expect(names()).toEqual(["docs.zip/b2.pdf", "docs.zip/b10.pdf"]);
    expect(store.getState().viewerMode).toBe("grid");
    expect(seen.map((d) => d.title)).toEqual(["zip 파일 처리", "파일 오류"]);
    expect(seen[0]!.message.startsWith("docs.zip: 2개 PDF 파일 (예상 2+ 페이지).\n")).toBe(true);
    expect(seen[0]!.labels).toEqual(["취소", "진행"]);
    expect(seen[1]!.message.endsWith("\n• docs.zip/readme.md")).toBe(true);
  });

  it("loads nothing and shows no error when the user declines", async () => {
    const { seen } = answerDialogs(store, [false]);
    await store.getState().handleFilesLoaded([zipFile("d.zip", { "a.pdf": await pdfBytes(1) })]);
    expect(store.getState().uploadedFiles).toEqual([]);
    expect(store.getState().viewerMode).toBe("single");
    expect(seen.map((d) => d.title)).toEqual(["zip 파일 처리"]);
  });

  it("asks for the kind when PDFs and images are mixed; cancelling loads nothing and shows nothing", async () => {
    const { seen } = answerDialogs(store, ["cancel"]);
    const zip = zipFile("mix.zip", { "a.pdf": await pdfBytes(1), "b.png": strToU8("png"), "c.jpg": strToU8("jpg") });
    await store.getState().handleFilesLoaded([zip]);
    expect(seen).toEqual([
      {
        kind: "choice",
        title: "zip 안 종류 선택",
        message: "mix.zip: PDF 1개 + 이미지 2개가 섞여 있습니다.\n한 번에 한 종류만 처리할 수 있습니다. 어느 쪽을 가져올까요?",
        labels: ["PDF만 (1개)", "이미지만 (2개)", "취소"],
      },
    ]);
    expect(store.getState().uploadedFiles).toEqual([]);
  });

  it("a click beside the kind dialog counts as cancel; choosing PDFs keeps only the PDFs", async () => {
    const mixed = async () => zipFile("mix.zip", { "a.pdf": await pdfBytes(1), "b.png": strToU8("png") });
    answerDialogs(store, [null]);
    await store.getState().handleFilesLoaded([await mixed()]);
    expect(store.getState().uploadedFiles).toEqual([]);

    start();
    const { seen } = answerDialogs(store, ["pdf", true]);
    await store.getState().handleFilesLoaded([await mixed()]);
    expect(names()).toEqual(["mix.zip/a.pdf"]);
    expect(seen.map((d) => d.title)).toEqual(["zip 안 종류 선택", "zip 파일 처리"]);
  });

  it("lists a broken PDF entry and a broken archive by name", async () => {
    const { seen } = answerDialogs(store, [true]);
    await store.getState().handleFilesLoaded([zipFile("z.zip", { "good.pdf": await pdfBytes(1), "bad.pdf": strToU8("%PDF-oops") })]);
    expect(names()).toEqual(["z.zip/good.pdf"]);
    expect(seen[1]!.message.split("\n").slice(1)).toEqual(["• z.zip/bad.pdf"]);

    start();
    const after = answerDialogs(store);
    await store.getState().handleFilesLoaded([new File([strToU8("PK not really")], "fake.zip")]);
    expect(after.seen.map((d) => d.message.split("\n")[1])).toEqual(["• fake.zip"]);
  });

  it("uses the interface language for its questions and names", async () => {
    store.setState({ uiLang: "EN" });
    const { seen } = answerDialogs(store, [false]);
    await store.getState().handleFilesLoaded([zipFile("d.zip", { "a.pdf": await pdfBytes(1) })]);
    expect(seen[0]).toMatchObject({ title: "Process zip file", labels: ["Cancel", "Proceed"] });
  });
});

describe("page management through the store", () => {
  async function threeFiles() {
    for (const [name, n] of [["A", 2], ["B", 1], ["C", 3]] as const) {
      store.getState().handlePdfLoaded(await openPdfDocument(await pdfBytes(n)), name);
    }
  }

  it("releases a PDF document with its last page, not before", async () => {
    await threeFiles();
    const a = store.getState().uploadedFiles[0]!;
    const [p1, p2] = store.getState().pages;
    const doc = p1!.source.kind === "pdf-page" ? p1!.source.doc : null;
    const destroy = vi.spyOn(doc!, "destroy");
    store.getState().handleDeletePage(p1!.id);
    expect(destroy).not.toHaveBeenCalled();
    expect(store.getState().uploadedFiles[0]).toMatchObject({ id: a.id, pageCount: 1 });
    store.getState().handleDeletePage(p2!.id);
    expect(destroy).toHaveBeenCalledTimes(1);
    expect(names()).toEqual(["B", "C"]);
  });

  it("navigates by position, file and page number in the active file, and clears the marked regions", async () => {
    await threeFiles();
    store.setState({ regions: [{ id: "r", kind: "rect", x: 0, y: 0, w: 5, h: 5 }] });
    const s = () => store.getState();
    s().setGlobalPageIndex(2);
    expect(s().pages.findIndex((p) => p.id === s().currentPageId)).toBe(1);
    expect(s().regions).toEqual([]);
    s().setGlobalPageIndex(4);
    s().setActivePageInFile(3);
    expect(s().pages.findIndex((p) => p.id === s().currentPageId)).toBe(5);
    s().setActivePageInFile(4);
    s().setGlobalPageIndex(0);
    s().setGlobalPageIndex(7);
    expect(s().pages.findIndex((p) => p.id === s().currentPageId)).toBe(5);
    s().handleNavigateToFile(s().uploadedFiles[1]!.id);
    expect(s().pages.findIndex((p) => p.id === s().currentPageId)).toBe(2);
  });

  it.each([
    ["a turn to page 2", () => store.getState().setGlobalPageIndex(2)],
    ["a thumbnail of another page", () => store.getState().setCurrentPageId(store.getState().pages[4]!.id)],
    ["another file", () => store.getState().handleNavigateToFile(store.getState().uploadedFiles[2]!.id)],
    ["another page of the file", () => store.getState().setActivePageInFile(2)],
    ["the current page deleted", () => store.getState().handleDeletePage(store.getState().currentPageId!)],
    ["a new image loaded", () => store.getState().handleImageLoaded("data:image/png;base64,AAAA", 10, 10, "new.png")],
  ])("%s ends the partial re-translation, and the areas of the page before go with it", async (_what, change) => {
    await threeFiles();
    const s = () => store.getState();
    s().setGlobalPageIndex(1);
    s().enterPartialRetranslateMode();
    s().addRetranslateArea({ x: 10, y: 10, w: 50, h: 50 });
    const before = s().currentPageId;
    change();
    expect(s().currentPageId).not.toBe(before);
    expect([s().partialRetranslateMode, s().retranslateAreas]).toEqual([false, []]);
  });

  it("keeps the partial re-translation and its areas while the page stays", async () => {
    await threeFiles();
    const s = () => store.getState();
    s().setGlobalPageIndex(1);
    s().enterPartialRetranslateMode();
    s().addRetranslateArea({ x: 10, y: 10, w: 50, h: 50 });
    s().setGlobalPageIndex(1);
    s().setActivePageInFile(1);
    s().handleDeletePage(s().pages[3]!.id);
    expect([s().partialRetranslateMode, s().retranslateAreas.length]).toEqual([true, 1]);
  });

  it("refuses reorders and file deletes while translating, but still deletes a page", async () => {
    await threeFiles();
    const before = store.getState();
    store.setState({ translating: true });
    store.getState().handleReorderFiles(before.uploadedFiles[0]!.id, before.uploadedFiles[2]!.id);
    store.getState().handleReorderPage(before.pages[0]!.id, before.pages[3]!.id);
    store.getState().handleDeleteFiles([before.uploadedFiles[1]!.id]);
    expect(store.getState().pages).toBe(before.pages);
    store.getState().handleDeletePage(before.pages[2]!.id);
    expect(names()).toEqual(["A", "C"]);
  });

  it("clears everything but the viewer mode, and drops the undo histories", async () => {
    await threeFiles();
    store.setState({ viewerMode: "grid", boxesHidden: true });
    store.getState().enterPartialRetranslateMode();
    store.getState().addRetranslateArea({ x: 0, y: 0, w: 10, h: 10 });
    store.getState().setItems([]);
    expect(Object.keys(store.getState().itemHistory.stacks)).toHaveLength(1);
    store.getState().handleClear();
    expect(store.getState()).toMatchObject({
      uploadedFiles: [],
      pages: [],
      currentPageId: null,
      pageItemsMap: {},
      viewerMode: "grid",
      boxesHidden: false,
      partialRetranslateMode: false,
      retranslateAreas: [],
      itemHistory: { stacks: {}, lastPush: { pageId: null, at: 0 } },
    });
  });
});

describe("dialogs", () => {
  it("answer their own caller; a dialog replaced by a newer one answers no", async () => {
    const first = store.getState().confirmAction("first?");
    await Promise.resolve();
    const second = store.getState().confirmAction("second?", { title: "T", confirmLabel: "Yes", cancelLabel: "No" });
    await Promise.resolve();
    await expect(first).resolves.toBe(false);
    expect(store.getState().openDialog).toMatchObject({ kind: "confirm", title: "T", message: "second?", confirmLabel: "Yes", cancelLabel: "No" });
    store.getState().answerDialog("choice", "x"); // not the open kind: nothing
    expect(store.getState().openDialog?.kind).toBe("confirm");
    store.getState().answerDialog("confirm", true);
    await expect(second).resolves.toBe(true);
    expect(store.getState().openDialog).toBeNull();
  });

  it("offers the setup of a translation over the active file", async () => {
    expect(await store.getState().setupTranslate()).toBeNull(); // no file: no dialog
    for (const n of [2, 5]) store.getState().handlePdfLoaded(await openPdfDocument(await pdfBytes(n)), `f${n}`);
    store.getState().setGlobalPageIndex(5); // page 3 of the second file
    const answer = store.getState().setupTranslate();
    await Promise.resolve();
    await Promise.resolve();
    const [f2, f5] = store.getState().uploadedFiles;
    expect(store.getState().openDialog).toMatchObject({ kind: "translateSetup", selectedFileId: f5!.id, fromPage: 1, toPage: 5, currentPageInFile: 3 });
    store.getState().setupChooseFile(f2!.id);
    expect(store.getState().openDialog).toMatchObject({ selectedFileId: f2!.id, fromPage: 1, toPage: 2, currentPageInFile: 1 });
    store.getState().setupSetRange(2, 1);
    store.getState().answerSetup(true); // count 0: the start button is off
    expect(store.getState().openDialog?.kind).toBe("translateSetup");
    store.getState().setupSetRange(2, 2);
    store.getState().answerSetup(true);
    await expect(answer).resolves.toEqual({ fileId: f2!.id, fromPage: 2, toPage: 2 });
  });
});

describe("the current page as an image payload", () => {
  it("is empty without a page and the bytes after the comma for an image page", async () => {
    expect(await store.getState().getCurrentPageBase64()).toBe("");
    store.getState().handleImageLoaded("data:image/jpeg;base64,/9j/4AAQ", 1, 1);
    expect(await store.getState().getCurrentPageBase64()).toBe("/9j/4AAQ");
  });
});
