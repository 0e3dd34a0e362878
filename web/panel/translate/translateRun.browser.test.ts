// The translate runs as store actions, against a transport that answers when the test says so.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { setTransport, type Transport } from "../../shell/bridge";
import { createAppStore, type AppStore } from "../../shell/store";
import { dataUrlOf, decodedSize, pdfBytes, pngBytes } from "../../document/testing/fixtures";
import { openPdfDocument } from "../../document/load/pdfDocument";
import { releaseCanvas, renderPdfPageToCanvas } from "../../document/pdf/pdfRender";
import type { PageItem } from "../../document/model/records";
import { ScriptedTransport } from "./testing/scriptedTransport";

// Opening a PDF starts the renderer's worker, which takes seconds on a loaded machine.
vi.setConfig({ testTimeout: 60_000 });

let transport: ScriptedTransport;
let previous: Transport;
let clock = 1_700_000_000_000;

beforeEach(() => {
  localStorage.clear();
  transport = new ScriptedTransport();
  previous = setTransport(transport);
});
afterEach(() => {
  setTransport(previous);
  localStorage.clear();
  vi.restoreAllMocks();
});

function signedInStore(): AppStore {
  const store = createAppStore({ now: () => clock });
  store.getState().setAuth({ loading: false, session: { access_token: "token", user: null }, user: null });
  return store;
}

async function addImagePage(store: AppStore, width: number, height: number): Promise<string> {
  const url = await dataUrlOf(await pngBytes(width, height), "image/png");
  return store.getState().handleImageLoaded(url, width, height, `page-${width}x${height}.png`)!;
}

async function addPdf(store: AppStore, pages: number, size: [number, number] = [300, 400]) {
  const result = await store.getState().ingestPdfBuffer(await pdfBytes(pages, size), "doc.pdf");
  store.getState().setCurrentPageId(result!.firstPageId);
  return result!;
}

const lines = (store: AppStore) => store.getState().chatMessages.filter((m) => m.role === "system").map((m) => m.content);
const itemsOf = (store: AppStore, pageId: string): PageItem[] => store.getState().pageItemsMap[pageId] ?? [];
const patch = (text: string, x = 10, y = 20, w = 30, h = 20) => ({ text, x, y, w, h, font_size: 0, original: "" });
const answer = (patches: object[], extra: object = {}) => ({ patches, width: 0, height: 0, stats: null, ...extra });

describe("a run of the current page", () => {
  it.each([
    ["nobody is signed in", (s: AppStore) => s.getState().setAuth({ loading: false, session: null, user: null }), null],
    ["a run is under way", (s: AppStore) => s.getState().setTranslatingExternal(true), "⏳ 이미 처리 중 — 완료 후 다시 시도"],
    ["the panel is busy", (s: AppStore) => s.getState().setBusy(true), "⏳ 이미 처리 중 — 완료 후 다시 시도"],
    ["no option is on", (s: AppStore) => s.getState().setTranslateOptions({ makeBoxes: false, extractTranslate: false }), "옵션을 1개 이상 선택하세요"],
    [
      "the page has items",
      (s: AppStore) => s.getState().setItems([{ ...patch("x"), id: "1", translated: "x", visible: true, fontSize: 12, selected: false }]),
      "⚡ 이미 처리된 페이지 (다시 하려면 초기화)",
    ],
  ])("is refused when %s, with no request", async (_case, arrange, line) => {
    const store = signedInStore();
    await addImagePage(store, 20, 10);
    arrange(store);
    const before = lines(store).length;
    await store.getState().runTranslate();
    expect(lines(store).slice(before)).toEqual(line === null ? [] : [line]);
    expect(transport.calls).toHaveLength(0);
  });

  it("is refused without a page, and without options in PDF text mode too", async () => {
    const store = signedInStore();
    await store.getState().runTranslate();
    expect(lines(store)).toEqual(["먼저 PDF/이미지를 업로드하세요"]);
    await addPdf(store, 1);
    store.getState().setPdfProcessMode("text");
    store.getState().setTranslateOptions({ makeBoxes: false, extractTranslate: false });
    await store.getState().runTranslate();
    expect(lines(store)).toEqual(["먼저 PDF/이미지를 업로드하세요", "옵션을 1개 이상 선택하세요"]);
    expect(transport.calls).toHaveLength(0);
  });

  it("sends an image page as it is and writes its boxes, with the result line and the V2 tag", async () => {
    const store = signedInStore();
    const pageId = await addImagePage(store, 60, 40);
    const running = store.getState().runTranslate();
    const call = await transport.next();
    expect(store.getState().translating).toBe(true);
    const shown = store.getState().pages[0]!.source;
    expect(call.name).toBe("translate_image_b64");
    expect(call.args).toEqual({ imageB64: (shown as { dataUrl: string }).dataUrl.split(",")[1], targetLang: "KO" });
    clock += 1250;
    call.resolve(answer([patch("안녕", 1, 2, 30, 50), { ...patch("둘"), font_size: 14, original: "two" }], { stats: { model: "vision-V2" } }));
    await running;
    expect(itemsOf(store, pageId).map((i) => [i.text, i.original, i.x, i.y, i.h, i.fontSize, i.visible])).toEqual([
      ["안녕", "안녕", 1, 2, 50, 30, true],
      ["둘", "two", 10, 20, 20, 14, true],
    ]);
    expect(lines(store)).toEqual(["🌐 박스+번역 시작 (한국어)", "✅ 1.3s · 2 entries · V2"]);
    expect(store.getState().translating).toBe(false);
    expect(store.getState().runSeat.running).toBe(false);
  });

  it("logs in the interface language and writes hidden items when only extracting", async () => {
    const store = signedInStore();
    store.getState().setUiLang("EN");
    store.getState().handleLangChange("JP");
    store.getState().setUiLang("EN");
    store.getState().setTranslateOptions({ makeBoxes: false, extractTranslate: true });
    const pageId = await addImagePage(store, 20, 20);
    const running = store.getState().runTranslate();
    const call = await transport.next();
    expect(call.args.targetLang).toBe("JP");
    call.resolve(answer([patch("a")], { warning: "model fell back", stats: { model: "vision-1" } }));
    await running;
    expect(lines(store)).toEqual([
      "📝 Extract + translation starting (日本語)",
      "⚠️ model fell back — showing original text",
      "✅ 0.0s · 1 entries",
    ]);
    expect(itemsOf(store, pageId)[0]!.visible).toBe(false);
  });

  it("sends a 9000-row image as three slices, one after another, and places their patches", async () => {
    const store = signedInStore();
    const pageId = await addImagePage(store, 8, 9000);
    const running = store.getState().runTranslate();
    const sizes: number[] = [];
    for (const [i, warning] of [[0, ""], [1, "first"], [2, "second"]] as const) {
      const call = await transport.next();
      // The next slice goes out only once this one is answered.
      expect(transport.calls).toHaveLength(i + 1);
      sizes.push((await decodedSize(call.args.imageB64 as string)).height);
      call.resolve(answer([patch(`s${i}`, 0, 10)], { warning: warning === "" ? undefined : warning, stats: { model: i === 2 ? "" : `m${i}-V2` } }));
    }
    await running;
    expect(sizes).toEqual([3100, 3100, 3000]);
    expect(itemsOf(store, pageId).map((item) => item.y)).toEqual([10, 3010, 6010]);
    expect(lines(store)).toEqual([
      "🌐 박스+번역 시작 (한국어)",
      "📐 큰 이미지 — 3개 슬라이스로 분할 처리",
      "  · 슬라이스 1/3 (y=0)",
      "  · 슬라이스 2/3 (y=3000)",
      "  · 슬라이스 3/3 (y=6000)",
      "⚠️ first — 원문 그대로 표시됨",
      "✅ 0.0s · 3 entries · V2",
    ]);
  });

  it("drops the earlier slices' patches when a slice is refused, and says why", async () => {
    const store = signedInStore();
    const pageId = await addImagePage(store, 4, 6500);
    const running = store.getState().runTranslate();
    (await transport.next()).resolve(answer([patch("kept?")]));
    (await transport.next()).reject("일일 사용량 초과");
    await running;
    expect(transport.calls).toHaveLength(2);
    expect(itemsOf(store, pageId)).toEqual([]);
    expect(lines(store).at(-1)).toBe("❌ 일일 사용량 초과");
    expect(store.getState().translating).toBe(false);
  });

  it("fails a page image that does not decode with the load failure and sends nothing", async () => {
    const store = signedInStore();
    const pageId = store.getState().handleImageLoaded("data:image/png;base64,bm90IGFuIGltYWdl", 10, 10)!;
    await store.getState().runTranslate();
    expect(lines(store).at(-1)).toBe("❌ img load fail");
    expect(transport.calls).toHaveLength(0);
    expect(itemsOf(store, pageId)).toEqual([]);
  });

  it("empties the page for a forced run in one undo step, which brings the items back after a failure", async () => {
    const store = signedInStore();
    const pageId = await addImagePage(store, 20, 20);
    const first = store.getState().runTranslate();
    (await transport.next()).resolve(answer([patch("one")]));
    await first;
    clock += 1000;
    const forced = store.getState().runTranslate(true);
    const call = await transport.next();
    expect(itemsOf(store, pageId)).toEqual([]);
    call.reject("네트워크 오류");
    await forced;
    expect(itemsOf(store, pageId)).toEqual([]);
    expect(store.getState().undoItems()).toBe(true);
    expect(itemsOf(store, pageId).map((i) => i.text)).toEqual(["one"]);
  });

  it("makes empty boxes from the whole page image when only boxes are asked for", async () => {
    const store = signedInStore();
    store.getState().setTranslateOptions({ makeBoxes: true, extractTranslate: false });
    const pageId = await addImagePage(store, 6, 3200);
    const running = store.getState().runTranslate();
    const call = await transport.next();
    expect(call.name).toBe("detect_boxes_only");
    expect((await decodedSize(call.args.imageB64 as string)).height).toBe(3200);
    call.resolve({ boxes: [{ x: 1, y: 2, w: 3, h: 50 }], width: 6, height: 3200, stats: null });
    await running;
    expect(itemsOf(store, pageId)).toMatchObject([{ x: 1, y: 2, w: 3, h: 50, fontSize: 30, text: "", visible: true }]);
    expect(lines(store)).toEqual(["📦 글씨상자 추출 시작", "✅ 0.0s · 1 boxes"]);
  });

  it("halves what comes back for a PDF page in image mode", async () => {
    const store = signedInStore();
    const { firstPageId } = await addPdf(store, 1, [300, 400]);
    store.getState().setPdfProcessMode("image");
    const running = store.getState().runTranslate();
    const call = await transport.next();
    expect(await decodedSize(call.args.imageB64 as string)).toEqual({ width: 600, height: 800 });
    call.resolve(answer([{ ...patch("p", 200, 100, 80, 40), font_size: 16 }]));
    await running;
    expect(itemsOf(store, firstPageId)).toMatchObject([{ x: 100, y: 50, w: 40, h: 20, fontSize: 8 }]);
  });

  it("takes the text road for a PDF page in text mode", async () => {
    const store = signedInStore();
    const { firstPageId } = await addPdf(store, 2, [300, 400]);
    store.getState().setPdfProcessMode("text");
    const running = store.getState().runTranslate();
    const call = await transport.next();
    expect(call.name).toBe("pdf_text_translate");
    const sent = call.args.items as { text: string }[];
    expect(sent.map((line) => line.text)).toEqual(["Page 1"]);
    call.resolve(answer([{ ...patch("1 페이지", 40, 30, 100, 70), font_size: 30 }]));
    await running;
    expect(itemsOf(store, firstPageId)).toMatchObject([{ text: "1 페이지", x: 40, y: 30, fontSize: 64, pageNum: 1 }]);
    expect(lines(store).at(-1)).toBe("✅ 0.0s · 1 entries · PDF text");
    expect(store.getState().translating).toBe(false);
  });
});

describe("cancel", () => {
  it("drops the old answer when a new run starts before it arrives, and leaves the new run's flags", async () => {
    const store = signedInStore();
    const pageId = await addImagePage(store, 20, 20);
    const pendingId = store.getState().pushMsg({ role: "pending", content: "" });
    store.getState().setPending(pendingId);

    const old = store.getState().runTranslate();
    const oldCall = await transport.next();
    store.getState().registerCancelHandler(store.getState().handleCancel);
    store.getState().triggerCancel();
    expect(store.getState().translating).toBe(false);
    expect(store.getState().pendingId).toBeNull();
    expect(store.getState().chatMessages.some((m) => m.id === pendingId)).toBe(false);
    const afterCancel = lines(store).length;
    expect(lines(store).at(-1)).toBe("취소됨 — 백엔드 응답은 무시됩니다");

    const next = store.getState().runTranslate();
    const newCall = await transport.next();
    oldCall.resolve(answer([patch("old")]));
    await old;
    expect(itemsOf(store, pageId)).toEqual([]);
    expect(store.getState().translating).toBe(true);
    expect(store.getState().runSeat.running).toBe(true);

    newCall.resolve(answer([patch("new")]));
    await next;
    expect(itemsOf(store, pageId).map((i) => i.text)).toEqual(["new"]);
    expect(lines(store).slice(afterCancel)).toEqual(["🌐 박스+번역 시작 (한국어)", "✅ 0.0s · 1 entries"]);
    expect(store.getState().translating).toBe(false);
  });

  it("during slice 1 of 3 sends no further slice and writes nothing when the answer comes", async () => {
    const store = signedInStore();
    const pageId = await addImagePage(store, 4, 9000);
    const running = store.getState().runTranslate();
    const first = await transport.next();
    store.getState().handleCancel();
    first.resolve(answer([patch("late")], { warning: "late warning" }));
    await running;
    expect(transport.calls).toHaveLength(1);
    expect(itemsOf(store, pageId)).toEqual([]);
    expect(lines(store).slice(-2)).toEqual(["  · 슬라이스 1/3 (y=0)", "취소됨 — 백엔드 응답은 무시됩니다"]);
  });

  it("drops a late refusal of a cancelled run without an error line", async () => {
    const store = signedInStore();
    await addImagePage(store, 20, 20);
    const running = store.getState().runTranslate();
    const call = await transport.next();
    store.getState().handleCancel();
    call.reject("late failure");
    await running;
    expect(lines(store).at(-1)).toBe("취소됨 — 백엔드 응답은 무시됩니다");
  });

  it("does nothing through the App without a registered handler", () => {
    const store = signedInStore();
    store.getState().triggerCancel();
    expect(lines(store)).toEqual([]);
  });
});

describe("the batch", () => {
  it("refuses a reversed range", async () => {
    const store = signedInStore();
    await addPdf(store, 3);
    await store.getState().runMultiPageTranslate(3, 2);
    expect(lines(store)).toEqual(["페이지 범위 오류 (시작 > 끝)"]);
  });

  it("runs each page of the cut range in order, goes on past a failing page and counts it", async () => {
    const store = signedInStore();
    const { fileId } = await addPdf(store, 3);
    store.getState().setPdfProcessMode("image");
    const batch = store.getState().runMultiPageTranslate(0, 5);
    for (const p of [1, 2, 3]) {
      const call = await transport.next();
      expect(store.getState().pages.find((page) => page.id === store.getState().currentPageId)!.pageNumInFile).toBe(p);
      if (p === 2) call.reject("page two failed");
      else call.resolve(answer([patch(`page ${p}`)]));
    }
    await batch;
    const pages = store.getState().pages.filter((page) => page.fileId === fileId);
    expect(pages.map((page) => itemsOf(store, page.id).map((i) => i.text))).toEqual([["page 1"], [], ["page 3"]]);
    expect(lines(store).filter((line) => !line.startsWith("🌐") && !line.startsWith("✅ 0"))).toEqual([
      "🔁 일괄 번역 시작 — 페이지 1~3 (총 3장)",
      "📄 [1/3] 페이지 1 번역 시작",
      "📄 [2/3] 페이지 2 번역 시작",
      "❌ page two failed",
      "📄 [3/3] 페이지 3 번역 시작",
      "✅ 일괄 번역 완료 — 총 3장",
    ]);
  });

  it("renders each page once, in order, the next one while an answer is awaited, and sends each its own picture", async () => {
    const store = signedInStore();
    await addPdf(store, 3);
    store.getState().setPdfProcessMode("image");
    const doc = (store.getState().pages[0]!.source as { doc: PDFDocumentProxy }).doc;
    // The pages the engine renders at the picture scale, in order.
    const renders: number[] = [];
    const proto = Object.getPrototypeOf(await doc.getPage(1)) as { render: (params: { viewport: { scale: number } }) => unknown };
    const render = proto.render;
    vi.spyOn(proto, "render").mockImplementation(function (this: { pageNumber: number }, params) {
      if (params.viewport.scale === 2) renders.push(this.pageNumber);
      return render.call(this, params);
    });
    const batch = store.getState().runMultiPageTranslate(1, 3);
    const sent: string[] = [];
    for (const p of [1, 2, 3]) {
      const call = await transport.next();
      sent.push(call.args.imageB64 as string);
      if (p < 3) await expect.poll(() => renders, { timeout: 20_000 }).toContain(p + 1);
      call.resolve(answer([patch(`page ${p}`)]));
    }
    await batch;
    expect(renders).toEqual([1, 2, 3]);
    // Each request carries its own page: the same pixels as a render of a second copy of the file.
    const copy = await openPdfDocument(await pdfBytes(3, [300, 400]));
    for (const p of [1, 2, 3]) {
      const { canvas } = await renderPdfPageToCanvas(copy, p, 2);
      expect(sent[p - 1], `page ${p}`).toBe(canvas.toDataURL("image/png").split(",")[1]);
      releaseCanvas(canvas);
    }
    await copy.destroy();
  });

  it("asks with the estimate and runs nothing on no", async () => {
    const store = signedInStore();
    await addPdf(store, 10);
    for (const [to, minutes] of [[10, 2], [1, 1]] as const) {
      store.getState().setBatchFromPage(1);
      store.getState().setBatchToPage(to);
      const asked = store.getState().handleBatchClick();
      await expect.poll(() => store.getState().openDialog?.kind).toBe("confirm");
      const open = store.getState().openDialog;
      expect(open && "message" in open ? open.message : "").toContain(`총 ${minutes}분 정도 예상됩니다.`);
      store.getState().answerDialog("confirm", false);
      await asked;
    }
    expect(transport.calls).toHaveLength(0);
  });
});

describe("the run button", () => {
  it("runs a lone page at once, and a page of another file through the set-up dialog", async () => {
    const store = signedInStore();
    const first = await addImagePage(store, 20, 20);
    let click = store.getState().handleRunClick();
    (await transport.next()).resolve(answer([patch("lone")]));
    await click;
    expect(itemsOf(store, first).map((i) => i.text)).toEqual(["lone"]);

    const second = await addImagePage(store, 30, 30);
    store.getState().setCurrentPageId(first);
    const secondFile = store.getState().pages.find((page) => page.id === second)!.fileId;
    click = store.getState().handleRunClick();
    await expect.poll(() => store.getState().openDialog?.kind).toBe("translateSetup");
    store.getState().answerDialog("translateSetup", { fileId: secondFile, fromPage: 1, toPage: 1 });
    const call = await transport.next();
    expect(store.getState().currentPageId).toBe(second);
    call.resolve(answer([patch("chosen")]));
    await click;
    expect(itemsOf(store, second).map((i) => i.text)).toEqual(["chosen"]);
    expect(itemsOf(store, first).map((i) => i.text)).toEqual(["lone"]);
  });
});

describe("partial re-translation", () => {
  async function pdfWithAreas(store: AppStore) {
    const { firstPageId } = await addPdf(store, 1, [300, 400]);
    store.getState().setItems([{ ...patch("earlier"), id: "e", translated: "earlier", visible: true, fontSize: 12, selected: false }]);
    store.getState().enterPartialRetranslateMode();
    store.getState().addRetranslateArea({ x: 10, y: 20, w: 30, h: 40 });
    store.getState().addRetranslateArea({ x: 0, y: 0, w: 4, h: 40 }); // too narrow: ignored
    store.getState().addRetranslateArea({ x: 100, y: 100, w: 50, h: 5 });
    return firstPageId;
  }

  it("sends the areas of a PDF page doubled, adds the boxes halved, and leaves the mode", async () => {
    const store = signedInStore();
    store.getState().setAuth({ loading: false, session: null, user: null }); // no gate on this road
    const pageId = await pdfWithAreas(store);
    const running = store.getState().handleRunPartialRetranslate();
    const call = await transport.next();
    expect(call.name).toBe("translate_image_regions");
    expect(call.args.regions).toEqual([
      { x: 20, y: 40, w: 60, h: 80 },
      { x: 200, y: 200, w: 100, h: 10 },
    ]);
    expect(await decodedSize(call.args.imageB64 as string)).toEqual({ width: 600, height: 800 });
    expect(store.getState().translating).toBe(true);
    call.resolve({
      patches: [{ ...patch("새로", 40, 80, 120, 60), font_size: 10 }],
      succeeded: 1,
      failed: 1,
      warnings: ["region 2 실패: timeout"],
    });
    await running;
    const items = itemsOf(store, pageId);
    expect(items.map((i) => i.text)).toEqual(["earlier", "새로"]);
    expect(items[1]).toMatchObject({ x: 20, y: 40, w: 60, h: 30, fontSize: 6, visible: true });
    expect(items[1]!.id).toMatch(/^\d+-rt-0-[0-9a-z]{4}$/);
    expect(lines(store)).toEqual(["🔁 부분 재번역 시작 — 2개 영역", "✅ 영역 1개 재번역 → 1개 박스 추가, 1개 실패\nregion 2 실패: timeout"]);
    expect(store.getState().partialRetranslateMode).toBe(false);
    expect(store.getState().translating).toBe(false);
  });

  it("keeps the mode, the areas and the items after a refusal", async () => {
    const store = signedInStore();
    const pageId = await pdfWithAreas(store);
    const running = store.getState().handleRunPartialRetranslate();
    (await transport.next()).reject("base64 디코딩 실패: x");
    await running;
    expect(lines(store).at(-1)).toBe("❌ base64 디코딩 실패: x");
    expect(store.getState().retranslateAreas).toHaveLength(2);
    expect(store.getState().partialRetranslateMode).toBe(true);
    expect(itemsOf(store, pageId).map((i) => i.text)).toEqual(["earlier"]);
    expect(store.getState().translating).toBe(false);
  });

  it.each([
    ["every region failed", { succeeded: 0, failed: 2, warnings: ["region 0 실패: 500", "region 1 실패: 500"] }, "❌ 재번역된 영역 없음, 2개 실패\nregion 0 실패: 500\nregion 1 실패: 500"],
    ["no region came back at all", { succeeded: 0, failed: 0, warnings: [] }, "❌ 재번역된 영역 없음"],
  ])("when %s, says so without a success and keeps the mode and its areas for another try", async (_what, counts, line) => {
    const store = signedInStore();
    const pageId = await pdfWithAreas(store);
    const running = store.getState().handleRunPartialRetranslate();
    (await transport.next()).resolve({ patches: [], ...counts });
    await running;
    expect(lines(store).at(-1)).toBe(line);
    expect(store.getState().partialRetranslateMode).toBe(true);
    expect(store.getState().retranslateAreas).toHaveLength(2);
    expect(itemsOf(store, pageId).map((i) => i.text)).toEqual(["earlier"]);
    expect(store.getState().translating).toBe(false);
  });

  it("refuses without areas, and while another task runs", async () => {
    const store = signedInStore();
    await addImagePage(store, 20, 20);
    store.getState().enterPartialRetranslateMode();
    await store.getState().handleRunPartialRetranslate();
    store.getState().addRetranslateArea({ x: 1, y: 1, w: 10, h: 10 });
    store.getState().setBusy(true);
    await store.getState().handleRunPartialRetranslate();
    expect(lines(store)).toEqual([
      "🔁 부분 재번역 시작 — 0개 영역",
      "선택된 영역이 없습니다",
      "🔁 부분 재번역 시작 — 1개 영역",
      "현재 페이지가 없거나 다른 작업 중",
    ]);
    expect(store.getState().busy).toBe(true);
    expect(transport.calls).toHaveLength(0);
  });

  it("cancelled while it waits adds nothing, logs nothing and keeps the mode", async () => {
    const store = signedInStore();
    const pageId = await pdfWithAreas(store);
    const running = store.getState().handleRunPartialRetranslate();
    const call = await transport.next();
    store.getState().handleCancel();
    call.resolve({ patches: [patch("late")], succeeded: 2, failed: 0, warnings: [] });
    await running;
    expect(lines(store).at(-1)).toBe("취소됨 — 백엔드 응답은 무시됩니다");
    expect(itemsOf(store, pageId).map((i) => i.text)).toEqual(["earlier"]);
    expect(store.getState().partialRetranslateMode).toBe(true);
    expect(store.getState().retranslateAreas).toHaveLength(2);
  });
});

describe("handleItemDoubleClick", () => {
  it("flips the item's visibility in one undo step", async () => {
    const store = signedInStore();
    const pageId = await addImagePage(store, 20, 20);
    const item = (id: string): PageItem => ({ ...patch(id), id, translated: id, visible: true, fontSize: 12, selected: false });
    store.getState().setItems([item("a"), item("b")]);
    clock += 1000;
    store.getState().handleItemDoubleClick("b");
    expect(itemsOf(store, pageId).map((i) => i.visible)).toEqual([true, false]);
    store.getState().undoItems();
    expect(itemsOf(store, pageId).map((i) => i.visible)).toEqual([true, true]);
  });
});
