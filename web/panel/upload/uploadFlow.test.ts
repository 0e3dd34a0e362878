import { describe, expect, it } from "vitest";
import { localize } from "../../shell/i18n";
import { handleUpload, isZipFile, sizeKb, type PanelMode, type UploadDeps } from "./uploadFlow";

const tx = (ko: string, en: string, jp?: string) => localize("KO", ko, en, jp);

function file(name: string, type: string, size = 10): File {
  return new File([new Uint8Array(size)], name, { type });
}

interface World {
  mode?: PanelMode;
  busy?: boolean;
  loaded?: boolean;
  scanOn?: boolean;
  leaveLive?: boolean;
  replace?: boolean;
  pdfFails?: string;
  imageFails?: boolean;
}

function world(w: World = {}) {
  const events: string[] = [];
  let scanOn = w.scanOn ?? false;
  const deps: UploadDeps<{ numPages: number }> = {
    tx,
    mode: w.mode ?? "translate",
    isBusy: () => w.busy ?? false,
    hasFiles: () => w.loaded ?? false,
    isScanOn: () => scanOn,
    ensureScanOffForUpload: async () => {
      if (!scanOn) return true;
      events.push("ask live");
      if (w.leaveLive === false) return false;
      scanOn = false;
      return true;
    },
    confirmAction: async (message, options) => {
      events.push(`ask ${options.title} [${options.confirmLabel}/${options.cancelLabel}] ${message}`);
      return w.replace ?? true;
    },
    onClear: () => events.push("clear"),
    onFilesLoaded: (files) => void events.push(`files ${files.map((f) => f.name).join(",")}`),
    onImageLoaded: (dataUrl, width, height, name) => void events.push(`image ${name} ${width}x${height} ${dataUrl}`),
    onPdfLoaded: (doc, name, bytes) => void events.push(`pdf ${name} ${doc.numPages} ${bytes.length}`),
    openPdf: async () => {
      if (w.pdfFails) throw new Error(w.pdfFails);
      return { numPages: 3 };
    },
    readAsDataUrl: async (f) => `data:${f.type};base64,AA`,
    decodeImageSize: async () => {
      if (w.imageFails) throw new Error("undecodable");
      return { width: 40, height: 30 };
    },
    log: (text) => events.push(`log ${text}`),
    setFileName: (name) => events.push(`name ${name}`),
  };
  return { deps, events };
}

const png = (n: string) => file(n, "image/png");
const REPLACE = "ask 파일 교체 확인 [교체/취소] 기존 파일이 모두 삭제되고 새 파일로 교체됩니다.\n계속하시겠습니까?";

describe("upload through the panel", () => {
  const cases: { what: string; world?: World; files: File[]; events: string[] }[] = [
    { what: "no files", files: [], events: [] },
    {
      what: "three images in the search tab open only the first, after the warning",
      world: { mode: "search" },
      files: [png("a.png"), png("b.png"), png("c.png")],
      events: ["log ⚠️ 검색/추론 모드는 한 장만 지원 — 첫 파일만 등록됨", "name a.png", "log 🖼 a.png (0 KB)", "image a.png 40x30 data:image/png;base64,AA", "log ✅ 40x30"],
    },
    { what: "three images in the translate tab go to the document model", files: [png("a.png"), png("b.png"), png("c.png")], events: ["files a.png,b.png,c.png"] },
    { what: "one zip in the search tab", world: { mode: "search" }, files: [file("pages.ZIP", "")], events: ["files pages.ZIP"] },
    { what: "a zip by its type", files: [file("pages", "application/x-zip-compressed")], events: ["files pages"] },
    { what: "a zip with another file counts as two files", files: [file("a.zip", "application/zip"), png("b.png")], events: ["files a.zip,b.png"] },
    {
      what: "live mode on and files loaded: asked once to leave, then to replace",
      world: { scanOn: true, loaded: true },
      files: [png("a.png")],
      events: ["ask live", REPLACE, "clear", "name a.png", "log 🖼 a.png (0 KB)", "image a.png 40x30 data:image/png;base64,AA", "log ✅ 40x30"],
    },
    { what: "staying in live mode ends the upload", world: { scanOn: true, leaveLive: false, loaded: true }, files: [png("a.png")], events: ["ask live"] },
    { what: "refusing the replacement keeps everything", world: { loaded: true, replace: false }, files: [png("a.png")], events: [REPLACE] },
    {
      what: "SCAN.PDF without a type opens as a PDF, 1536 bytes are 2 KB",
      files: [file("SCAN.PDF", "", 1536)],
      events: ["name SCAN.PDF", "log 📄 SCAN.PDF (2 KB) PDF 로딩...", "pdf SCAN.PDF 3 1536", "log ✅ PDF 로드: 3페이지"],
    },
    {
      what: "an unreadable PDF",
      world: { pdfFails: "Invalid PDF structure." },
      files: [file("x.pdf", "application/pdf")],
      events: ["name x.pdf", "log 📄 x.pdf (0 KB) PDF 로딩...", "log ❌ PDF 로드 실패: Invalid PDF structure."],
    },
    { what: "neither PDF nor image", files: [file("notes.txt", "text/plain")], events: ["name notes.txt", "log 지원 형식: PDF, PNG, JPG, WebP"] },
    {
      what: "an image that cannot be decoded is dropped, and the log names it",
      world: { imageFails: true },
      files: [png("bad.png")],
      events: ["name bad.png", "log 🖼 bad.png (0 KB)", "log ❌ 이미지 로드 실패: bad.png"],
    },
    { what: "busy: the file is refused", world: { busy: true }, files: [png("a.png")], events: ["log ⏳ 처리 중 — 완료 후 파일 변경 가능"] },
  ];

  it.each(cases)("$what", async ({ world: w, files, events }) => {
    const { deps, events: seen } = world(w);
    await handleUpload(files, deps);
    expect(seen).toEqual(events);
  });

  it("the PDF handed on is a copy the renderer cannot take away", async () => {
    const { deps } = world();
    let handed: Uint8Array | null = null;
    deps.openPdf = async (bytes) => {
      bytes.fill(0xff); // as a worker that takes the buffer over would leave it unusable
      return { numPages: 1 };
    };
    deps.onPdfLoaded = (_doc, _name, bytes) => {
      handed = bytes;
    };
    await handleUpload([new File([new Uint8Array([1, 2, 3])], "a.pdf", { type: "application/pdf" })], deps);
    expect(Array.from(handed ?? [])).toEqual([1, 2, 3]);
  });

  it("texts follow the language", async () => {
    const { deps, events } = world({ mode: "search" });
    deps.tx = (ko, en, jp) => localize("JP", ko, en, jp);
    await handleUpload([png("a.png"), png("b.png")], deps);
    expect(events[0]).toBe("log ⚠️ 検索/推論モードは 1 枚のみ対応 — 最初のファイルのみ登録");
    const broken = world({ imageFails: true });
    for (const [lang, line] of [["EN", "log ❌ Image load failed: bad.png"], ["JP", "log ❌ 画像読込失敗: bad.png"]] as const) {
      broken.deps.tx = (ko, en, jp) => localize(lang, ko, en, jp);
      broken.events.length = 0;
      await handleUpload([png("bad.png")], broken.deps);
      expect(broken.events.at(-1)).toBe(line);
    }
  });

  it.each([
    [1536, 2],
    [511, 0],
    [512, 1],
    [1024 * 1024, 1024],
  ])("%i bytes are %i KB", (bytes, kb) => expect(sizeKb(bytes)).toBe(kb));

  it.each([
    ["a.zip", "", true],
    ["a.tar.ZIP", "", true],
    ["a.zip.png", "image/png", false],
    ["zip", "", false],
    ["a", "application/zip", true],
  ])("%s (%s) is a zip: %s", (name, type, zip) => expect(isZipFile({ name, type })).toBe(zip));
});
