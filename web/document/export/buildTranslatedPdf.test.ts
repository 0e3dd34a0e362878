// The build over the root state's document: its refusals, in order, and what it hands back.
import { describe, expect, it, vi } from "vitest";
import { PDFDocument } from "pdf-lib";
import { buildTranslatedPdfBytes, type TranslatedPdfSource } from "./buildTranslatedPdf";
import { pdfBaseName, translatedPdfFileName } from "./fileName";
import { exportTexts } from "./exportTexts";
import { openPdfDocument } from "../load/pdfDocument";
import type { DocPage, PageItem, UploadedFile } from "../model/records";
import { useFontServer } from "./testing/fontServer";
import { pageText } from "./testing/pdfTools";

// Each case runs qpdf or poppler on real fonts; on a busy machine that takes seconds.
vi.setConfig({ testTimeout: 30_000 });

const server = useFontServer();

async function pdfOf(pages: number): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  for (let i = 0; i < pages; i += 1) doc.addPage([612, 792]);
  return doc.save();
}

function pageItem(id: string, text: string, y = 100): PageItem {
  return { id, x: 60, y, w: 300, h: 20, original: "src", translated: text, text, visible: true, fontSize: 12, selected: false };
}

interface Fixture {
  file?: Partial<UploadedFile>;
  items?: Record<string, PageItem[]>;
  current?: string | null;
}

async function source({ file, items, current }: Fixture = {}): Promise<TranslatedPdfSource> {
  const bytes = await pdfOf(3);
  const doc = await openPdfDocument(bytes);
  const f: UploadedFile = { id: "f", name: "report.PDF", type: "pdf", pageCount: 3, rawData: bytes, ...file };
  // The viewer shows page 3 first; page 2 was deleted (so the file counts 2 pages).
  const pages: DocPage[] = [
    { id: "p3", fileId: "f", pageNumInFile: 2, source: { kind: "pdf-page", doc, pageNum: 3 }, width: 0, height: 0 },
    { id: "p1", fileId: "f", pageNumInFile: 1, source: { kind: "pdf-page", doc, pageNum: 1 }, width: 0, height: 0 },
  ];
  return {
    uploadedFiles: [f],
    pages,
    currentPageId: current === undefined ? "p1" : current,
    pageItemsMap: items ?? { p3: [pageItem("a", "Third page text")], p1: [pageItem("b", "  "), pageItem("c", "First page text")] },
    lang: "EN",
    uiLang: "EN",
  };
}

const fonts = () => ({ fontUrls: [`${server.base}/fonts/NotoSans-Regular.ttf`] });

describe("buildTranslatedPdfBytes", () => {
  it.each([
    ["no current page", { current: null }, exportTexts.noActiveFile("EN")],
    ["an image file", { file: { type: "image" as const } }, exportTexts.notPdf("EN")],
    ["an image file without bytes (the type is asked first)", { file: { type: "image" as const, rawData: undefined } }, exportTexts.notPdf("EN")],
    ["no kept bytes", { file: { rawData: undefined } }, exportTexts.bytesNotKept("EN")],
    ["empty kept bytes", { file: { rawData: new Uint8Array() } }, exportTexts.bytesNotKept("EN")],
    ["only blank items (bytes asked first)", { file: { rawData: undefined }, items: { p1: [pageItem("b", " ")] } }, exportTexts.bytesNotKept("EN")],
    ["only blank items", { items: { p1: [pageItem("b", " \n")] } }, exportTexts.noItems("EN")],
  ])("refuses %s", async (_name, fixture, message) => {
    expect(await buildTranslatedPdfBytes(await source(fixture), fonts())).toEqual({ ok: false, message });
  });

  it("speaks the interface language", async () => {
    const s = await source({ current: null });
    expect(await buildTranslatedPdfBytes({ ...s, uiLang: "KO" })).toEqual({ ok: false, message: "활성 파일이 없습니다" });
    expect(await buildTranslatedPdfBytes({ ...s, uiLang: "JP" })).toEqual({ ok: false, message: "アクティブファイルがありません" });
  });

  it("writes every page's items on the page's own PDF page, from a copy of the kept bytes", async () => {
    const s = await source();
    const kept = s.uploadedFiles[0]!.rawData!;
    const before = kept.slice();
    const result = await buildTranslatedPdfBytes(s, fonts());
    if (!result.ok) throw new Error(result.message);
    expect(result).toMatchObject({ baseName: "report", fileName: "report_EN_translated.pdf", itemCount: 2, pageCount: 3, leftOut: 0 });
    expect(kept).toEqual(before);
    expect(await pageText(result.bytes, 1)).toContain("First page text");
    expect((await pageText(result.bytes, 2)).trim()).toBe("");
    expect(await pageText(result.bytes, 3)).toContain("Third page text");
  });

  it("turns a failed write into a message", async () => {
    const s = await source({ file: { rawData: new TextEncoder().encode("not a pdf") } });
    const result = await buildTranslatedPdfBytes(s, fonts());
    expect(result.ok).toBe(false);
    if (!result.ok) expect(result.message.startsWith("❌ ")).toBe(true);
  });
});

describe("file names", () => {
  it.each([
    ["report.PDF", "EN", "report", "report_EN_translated.pdf"],
    ["report.pdf", "KO", "report", "report_KO_translated.pdf"],
    ["a.pdf.pdf", "JP", "a.pdf", "a.pdf_JP_translated.pdf"],
    ["notes", "KO", "notes", "notes_KO_translated.pdf"],
    ["scan.pdf.bak", "EN", "scan.pdf.bak", "scan.pdf.bak_EN_translated.pdf"],
  ])("%s to %s", (name, lang, base, fileName) => {
    expect(pdfBaseName(name)).toBe(base);
    expect(translatedPdfFileName(name, lang)).toBe(fileName);
  });
});
