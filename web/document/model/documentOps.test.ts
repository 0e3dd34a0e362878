import { describe, expect, it } from "vitest";
import {
  appendPagesToFile,
  deleteFiles,
  deletePage,
  deriveDocumentView,
  groupRuns,
  moveById,
  pageIdAtPosition,
  reorderFiles,
  shownPages,
  type DocumentCore,
} from "./documentOps";
import { newId, type DocPage, type PageItem, type UploadedFile } from "./records";

// A small document: file A with pages a1..a3, file B with b1, file C with c1..c2.
function file(id: string, pageCount: number, type: "image" | "pdf" = "image"): UploadedFile {
  return { id, name: `${id}.name`, type, pageCount };
}
function page(id: string, fileId: string, pageNumInFile: number, kind: "image" | "pdf" = "image"): DocPage {
  const source =
    kind === "image"
      ? ({ kind: "image", dataUrl: `data:image/png;base64,${id}` } as const)
      : ({ kind: "pdf-page", doc: {} as never, pageNum: pageNumInFile } as const);
  return { id, fileId, pageNumInFile, source, width: kind === "image" ? 10 : 0, height: kind === "image" ? 20 : 0 };
}
function item(id: string): PageItem {
  return { id, x: 0, y: 0, w: 1, h: 1, original: "", translated: "", text: "", visible: true, fontSize: 10, selected: false };
}
function doc(currentPageId: string | null = "a1"): DocumentCore {
  return {
    uploadedFiles: [file("A", 3), file("B", 1), file("C", 2)],
    pages: [page("a1", "A", 1), page("a2", "A", 2), page("a3", "A", 3), page("b1", "B", 1), page("c1", "C", 1), page("c2", "C", 2)],
    currentPageId,
    pageItemsMap: { a2: [item("i1")], b1: [item("i2")] },
  };
}
const ids = (list: { id: string }[]) => list.map((x) => x.id);

describe("moving an entry onto another", () => {
  it.each([
    ["a", "c", ["b", "c", "a"]], // down: lands after the target
    ["c", "a", ["c", "a", "b"]], // up: lands before it
    ["a", "b", ["b", "a", "c"]],
  ])("%s onto %s", (dragged, target, order) => {
    const list = [{ id: "a" }, { id: "b" }, { id: "c" }];
    expect(ids(moveById(list, dragged, target)!)).toEqual(order);
  });

  it("changes nothing for the same id or an unknown one", () => {
    const list = [{ id: "a" }, { id: "b" }];
    expect(moveById(list, "a", "a")).toBeNull();
    expect(moveById(list, "a", "zz")).toBeNull();
    expect(moveById(list, "zz", "a")).toBeNull();
  });
});

describe("reordering files", () => {
  it("moves all pages of a file dropped on the next file behind that file's pages", () => {
    const d = doc();
    const next = reorderFiles(d.uploadedFiles, d.pages, "A", "B")!;
    expect(ids(next.uploadedFiles)).toEqual(["B", "A", "C"]);
    expect(ids(next.pages)).toEqual(["b1", "a1", "a2", "a3", "c1", "c2"]);
  });

  it("keeps each file's page order, also after pages were interleaved", () => {
    const d = doc();
    const interleaved = moveById(d.pages, "c1", "a2")!; // a1 c1 a2 a3 b1 c2
    const next = reorderFiles(d.uploadedFiles, interleaved, "C", "A")!;
    expect(ids(next.pages)).toEqual(["c1", "c2", "a1", "a2", "a3", "b1"]);
    expect(next.pages.map((p) => p.pageNumInFile)).toEqual([1, 2, 1, 2, 3, 1]);
  });
});

describe("deleting files", () => {
  it("removes their pages and boxes and moves the current page to the first remaining page", () => {
    const out = deleteFiles(doc("b1"), ["B", "A"]);
    expect(ids(out.uploadedFiles)).toEqual(["C"]);
    expect(ids(out.pages)).toEqual(["c1", "c2"]);
    expect(out.currentPageId).toBe("c1");
    expect(out.pageItemsMap).toEqual({});
    expect(out.removedPageIds).toEqual(["a1", "a2", "a3", "b1"]);
  });

  it("keeps the current page when it survives, and leaves none when nothing does", () => {
    expect(deleteFiles(doc("c2"), ["A"]).currentPageId).toBe("c2");
    expect(deleteFiles(doc("a1"), ["A", "B", "C"]).currentPageId).toBeNull();
    expect(deleteFiles(doc(), ["nope"]).pages).toHaveLength(6);
  });
});

describe("deleting one page", () => {
  it.each([
    // [deleted, current before, current after]
    ["a2", "a2", "a3"], // middle current page: the following page
    ["c2", "c2", "c1"], // last current page: the one before
    ["b1", "b1", "c1"], // only page of a file: the page now at its index
    ["a3", "a1", "a1"], // another page: the current page stays
  ])("deleting %s while %s is current leaves %s current", (deleted, before, after) => {
    expect(deletePage(doc(before), deleted)!.currentPageId).toBe(after);
  });

  it("renumbers the file's remaining pages and lowers its page count", () => {
    const out = deletePage(doc(), "a2")!;
    expect(out.pages.filter((p) => p.fileId === "A").map((p) => [p.id, p.pageNumInFile])).toEqual([
      ["a1", 1],
      ["a3", 2],
    ]);
    expect(out.uploadedFiles.find((f) => f.id === "A")!.pageCount).toBe(2);
    expect(out.pageItemsMap).toEqual({ b1: [item("i2")] });
  });

  it("renumbers in display order after a reorder", () => {
    const d = doc();
    d.pages = moveById(d.pages, "a3", "a1")!; // a3 a1 a2 ...
    const out = deletePage(d, "a2")!;
    expect(out.pages.slice(0, 2).map((p) => [p.id, p.pageNumInFile])).toEqual([
      ["a3", 1],
      ["a1", 2],
    ]);
  });

  it("removes a file with its last page, and ignores unknown pages", () => {
    expect(ids(deletePage(doc(), "b1")!.uploadedFiles)).toEqual(["A", "C"]);
    expect(deletePage(doc(), "zz")).toBeNull();
    const single: DocumentCore = { uploadedFiles: [file("A", 1)], pages: [page("a1", "A", 1)], currentPageId: "a1", pageItemsMap: {} };
    const out = deletePage(single, "a1")!;
    expect(out.currentPageId).toBeNull();
    expect(out.uploadedFiles).toEqual([]);
  });
});

describe("positions", () => {
  it.each([
    [1, "a1"],
    [6, "c2"],
    [0, null],
    [7, null],
    [2.5, null],
    [Number.NaN, null],
  ])("position %s is %s", (n, id) => {
    expect(pageIdAtPosition(doc().pages, n)).toBe(id);
  });
});

describe("derived values", () => {
  it("describes an image page", () => {
    const v = deriveDocumentView(doc("a2"));
    expect(v.imageData).toBe("data:image/png;base64,a2");
    expect(v.pdfDoc).toBeNull();
    expect(v.pageIndex).toBe(1);
    expect(v.imageSize).toEqual({ w: 10, h: 20 });
    expect(ids(v.items)).toEqual(["i1"]);
    expect(v.activeFileId).toBe("A");
    expect(ids(v.currentFilePages)).toEqual(["a1", "a2", "a3"]);
    expect([v.pageIndexInFile, v.totalPagesInFile, v.globalPageIndex]).toEqual([2, 3, 2]);
    expect(v.allPagesAreImages).toBe(true);
  });

  it("describes a PDF page and an empty document", () => {
    const d = doc("p2");
    d.uploadedFiles.push(file("P", 2, "pdf"));
    d.pages.push(page("p1", "P", 1, "pdf"), page("p2", "P", 2, "pdf"));
    const v = deriveDocumentView(d);
    expect(v.pdfDoc).not.toBeNull();
    expect(v.imageData).toBeNull();
    expect(v.pageIndex).toBe(2);
    expect(v.allPagesAreImages).toBe(false);
    expect(v.globalPageIndex).toBe(8);

    const empty = deriveDocumentView({ uploadedFiles: [], pages: [], currentPageId: null, pageItemsMap: {} });
    expect(empty).toMatchObject({ currentPage: null, items: [], activeFileId: null, pageIndexInFile: 1, totalPagesInFile: 0, globalPageIndex: 0, allPagesAreImages: false });
  });
});

describe("pages shown by the strip and the grid", () => {
  it("shows every page when all are images, else only the active file's", () => {
    const d = doc();
    expect(shownPages(d.pages, true, "A")).toHaveLength(6);
    expect(ids(shownPages(d.pages, false, "C"))).toEqual(["c1", "c2"]);
  });

  it("splits the pages into runs of one file, a file interleaved by reordering into several", () => {
    const d = doc();
    const pages = moveById(d.pages, "c1", "a2")!; // a1 c1 a2 a3 b1 c2
    const groups = groupRuns(pages, d.uploadedFiles);
    expect(groups.map((g) => [g.file?.id, ids(g.pages)])).toEqual([
      ["A", ["a1"]],
      ["C", ["c1"]],
      ["A", ["a2", "a3"]],
      ["B", ["b1"]],
      ["C", ["c2"]],
    ]);
    expect(new Set(groups.map((g) => g.key)).size).toBe(groups.length);
  });
});

describe("newId", () => {
  it("joins prefix, epoch milliseconds and a page-wide counter, unique within one millisecond", () => {
    const before = Date.now();
    const made = Array.from({ length: 50 }, () => newId("page"));
    expect(new Set(made).size).toBe(50);
    const [prefix, ms, n] = made[0]!.split("-");
    expect(prefix).toBe("page");
    expect(Number(ms)).toBeGreaterThanOrEqual(before);
    const counters = made.map((id) => Number(id.split("-")[2]));
    expect(counters).toEqual(counters.map((_, i) => Number(n) + i));
    expect(newId().startsWith("id-")).toBe(true);
  });
});

describe("adding pages to a file that is loading", () => {
  it("numbers them on from the file's count, also after one of its pages was deleted", () => {
    const d = doc();
    const afterDelete = deletePage(d, "a2")!;
    const { pageNumInFile: _, ...rest } = page("a9", "A", 0);
    const next = appendPagesToFile(afterDelete, "A", [rest, { ...rest, id: "a10" }])!;
    expect(next.pages.slice(-2).map((p) => [p.id, p.fileId, p.pageNumInFile])).toEqual([
      ["a9", "A", 3],
      ["a10", "A", 4],
    ]);
    expect(next.uploadedFiles.map((f) => [f.id, f.pageCount])).toEqual([["A", 4], ["B", 1], ["C", 2]]);
  });

  it("adds nothing once the file is gone", () => {
    const { pageNumInFile: _, ...rest } = page("z1", "Z", 0);
    expect(appendPagesToFile(doc(), "Z", [rest])).toBeNull();
    expect(appendPagesToFile({ uploadedFiles: [], pages: [] }, "A", [rest])).toBeNull();
  });
});
