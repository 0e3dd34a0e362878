import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { zipSync, strToU8 } from "fflate";
import { setTransport } from "../../shell/bridge";
import { createAppStore, type AppStore } from "../../shell/store";
import { FakeTransport } from "../../testing/fakeTransport";
import { answerDialogs } from "../testing/dialogScript";
import { dataUrlOf, decodedSize, fileOf, jpegBytes, pdfBytes, pngBytes } from "../testing/fixtures";
import { openPdfDocument } from "./pdfDocument";
import { renderPdfPageToDataUrl } from "../pdf/pdfRender";

let store: AppStore;
const s = () => store.getState();
const summary = () =>
  s().uploadedFiles.map((f) => ({
    name: f.name,
    pages: s()
      .pages.filter((p) => p.fileId === f.id)
      .map((p) => [p.pageNumInFile, p.width, p.height]),
  }));

beforeEach(() => {
  setTransport(new FakeTransport());
  store = createAppStore();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => vi.restoreAllMocks());

describe("loading images", () => {
  it("makes three PNGs one file named after their count, in the order given", async () => {
    answerDialogs(store);
    const files = [
      fileOf(await pngBytes(10, 20), "c.png", "image/png"),
      fileOf(await pngBytes(11, 21), "a.png", "image/png"),
      fileOf(await pngBytes(12, 22), "b.png", "image/png"),
    ];
    await s().handleFilesLoaded(files);
    expect(summary()).toEqual([{ name: "3장 이미지", pages: [[1, 10, 20], [2, 11, 21], [3, 12, 22]] }]);
    expect(s().currentPageId).toBe(s().pages[0]!.id);
  });

  it("numbers the pages that decode and lists the one that does not", async () => {
    const { seen } = answerDialogs(store);
    const files = [
      fileOf(await pngBytes(10, 20), "one.png", "image/png"),
      fileOf(strToU8("this is no png"), "two.png", "image/png"),
      fileOf(await pngBytes(12, 22), "three.png", "image/png"),
    ];
    await s().handleFilesLoaded(files);
    expect(summary()).toEqual([{ name: "3장 이미지", pages: [[1, 10, 20], [2, 12, 22]] }]);
    expect(seen).toHaveLength(1);
    expect(seen[0]!.message.split("\n").slice(1)).toEqual(["• two.png"]);
  });

  it("loads a single image under its own name and an empty file goes on the error list", async () => {
    const { seen } = answerDialogs(store);
    await s().handleFilesLoaded([fileOf(await jpegBytes(40, 30), "photo.jpg", "image/jpeg")]);
    expect(summary()).toEqual([{ name: "photo.jpg", pages: [[1, 40, 30]] }]);
    await s().handleFilesLoaded([fileOf(new Uint8Array(0), "empty.png", "image/png")]);
    expect(seen.map((d) => d.message.split("\n")[1])).toEqual(["• empty.png"]);
  });
});

describe("loading a zip of images", () => {
  it("groups the images in natural order under the archive's name and shows the grid", async () => {
    answerDialogs(store, [true]);
    const images = { "P1.png": await pngBytes(1, 1), "ch1/p2.png": await pngBytes(2, 2), "ch1/p10.png": await pngBytes(10, 10) };
    const zip = zipSync({ "ch1/p10.png": [images["ch1/p10.png"], { level: 0 }], "ch1/p2.png": images["ch1/p2.png"], "P1.png": images["P1.png"] });
    await s().handleFilesLoaded([fileOf(zip, "comic.zip", "application/zip")]);
    expect(summary()).toEqual([{ name: "comic.zip (3장)", pages: [[1, 1, 1], [2, 2, 2], [3, 10, 10]] }]);
    expect(s().viewerMode).toBe("grid");
    // Each page holds its entry's own bytes, stored or deflated.
    const want = await Promise.all(Object.values(images).map((bytes) => dataUrlOf(bytes, "image/png")));
    expect(s().pages.map((p) => (p.source.kind === "image" ? p.source.dataUrl : null))).toEqual(want);
  });

  it("names a lone image after the archive and the entry, and lists broken entries", async () => {
    const { seen } = answerDialogs(store, [true]);
    const zip = zipSync({ "deep/dir/only.webp": await pngBytes(5, 6) });
    await s().handleFilesLoaded([fileOf(zip, "one.zip")]);
    expect(summary()).toEqual([{ name: "one.zip/only.webp", pages: [[1, 5, 6]] }]);

    store = createAppStore();
    const after = answerDialogs(store, [true]);
    const broken = zipSync({ "a.png": await pngBytes(3, 3), "b.png": strToU8("junk"), "../../c.png": await pngBytes(4, 4) });
    await s().handleFilesLoaded([fileOf(broken, "mixed.zip")]);
    expect(summary()).toEqual([{ name: "mixed.zip (3장)", pages: [[1, 3, 3], [2, 4, 4]] }]);
    expect(after.seen[1]!.message.split("\n").slice(1)).toEqual(["• mixed.zip/b.png"]);
    expect(seen).toHaveLength(1);
  });

  it("takes only the images when the user picks them from a mixed archive", async () => {
    answerDialogs(store, ["image", true]);
    const zip = zipSync({ "x.pdf": await pdfBytes(1), "y.png": await pngBytes(7, 8), "z.png": await pngBytes(9, 9) });
    await s().handleFilesLoaded([fileOf(zip, "m.zip")]);
    expect(summary()).toEqual([{ name: "m.zip (2장)", pages: [[1, 7, 8], [2, 9, 9]] }]);
  });
});

describe("loading a long zip of images", () => {
  async function comic(pages: number) {
    const entries: Record<string, Uint8Array> = {};
    for (let i = 1; i <= pages; i++) entries[`book/p${i}.png`] = await pngBytes(10 + (i % 7), 20);
    return fileOf(zipSync(entries, { level: 0 }), "book.zip", "application/zip");
  }

  it("shows its first page and adds the others in batches while the rest still loads", async () => {
    answerDialogs(store, [true]);
    const counts: number[] = [];
    let currentWhileLoading: string | null = null;
    store.subscribe((state, before) => {
      if (state.pages.length !== before.pages.length) counts.push(state.pages.length);
      if (currentWhileLoading === null && state.pages.length > 0 && state.pages.length < 40) currentWhileLoading = state.currentPageId;
    });
    await s().handleFilesLoaded([await comic(40)]);
    expect(counts[0]).toBeLessThan(40);
    expect(counts[counts.length - 1]).toBe(40);
    expect(currentWhileLoading).toBe(s().pages[0]!.id);
    expect(summary()).toEqual([
      { name: "book.zip (40장)", pages: Array.from({ length: 40 }, (_, i) => [i + 1, 10 + ((i + 1) % 7), 20]) },
    ]);
  });

  it("stops adding pages once its file is deleted, or the document cleared, meanwhile", async () => {
    for (const remove of [(fileId: string) => s().handleDeleteFiles([fileId]), () => s().handleClear()]) {
      store = createAppStore();
      answerDialogs(store, [true]);
      let removed = false;
      store.subscribe((state) => {
        if (!removed && state.uploadedFiles.length > 0) {
          removed = true;
          queueMicrotask(() => remove(state.uploadedFiles[0]!.id));
        }
      });
      await s().handleFilesLoaded([await comic(30)]);
      expect(removed).toBe(true);
      expect([s().uploadedFiles, s().pages, s().currentPageId]).toEqual([[], [], null]);
    }
  });

  it("names the group after the entries it could read and lists the one it could not", async () => {
    const { seen } = answerDialogs(store, [true]);
    const zip = zipSync({ "a.png": await pngBytes(3, 3), "b.png": await pngBytes(4, 4), "c.png": await pngBytes(5, 5) }, { level: 0 });
    new DataView(zip.buffer, zip.byteOffset).setUint32(0, 0x12345678, true); // a.png's local header is gone
    await s().handleFilesLoaded([fileOf(zip, "hurt.zip")]);
    expect(summary()).toEqual([{ name: "hurt.zip (2장)", pages: [[1, 4, 4], [2, 5, 5]] }]);
    expect(seen[1]!.message.split("\n").slice(1)).toEqual(["• hurt.zip/a.png"]);
  });
});

describe("the current page as an image payload", () => {
  it("renders a PDF page at scale 2 as PNG", async () => {
    const doc = await openPdfDocument(await pdfBytes(2, [595, 842]));
    s().handlePdfLoaded(doc, "a4.pdf");
    const base64 = await s().getCurrentPageBase64();
    expect(base64.startsWith("iVBOR")).toBe(true); // PNG signature
    expect(await decodedSize(base64)).toEqual({ width: 1190, height: 1684 });
  });

  it("gives a JPEG page's own bytes", async () => {
    answerDialogs(store);
    const jpeg = await jpegBytes(20, 10);
    await s().handleFilesLoaded([fileOf(jpeg, "p.jpg", "image/jpeg")]);
    const base64 = await s().getCurrentPageBase64();
    expect(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))).toEqual(jpeg);
  });

  it("reports a page's size in points and fails for a page that is not there", async () => {
    const doc = await openPdfDocument(await pdfBytes(1, [612, 792]));
    const out = await renderPdfPageToDataUrl(doc, 1, 2);
    expect([out.width, out.height]).toEqual([612, 792]);
    expect(await decodedSize(out.dataUrl.slice(out.dataUrl.indexOf(",") + 1))).toEqual({ width: 1224, height: 1584 });
    await expect(renderPdfPageToDataUrl(doc, 5)).rejects.toThrow();
  });
});
