import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setTransport, type Transport } from "../shell/bridge";
import { createAppStore, type AppStore } from "../shell/store";
import { FakeTransport } from "../testing/fakeTransport";
import { deflateSync } from "node:zlib";
import { captureLeftInset, captureTranslateDue, pngPayloadSize, saveDirOf } from "./captureRules";
import type { ThumbnailStripInputs } from "../document/pages/thumbnailStrip";
import { captureWait } from "./captureWait";

let transport: FakeTransport;
let previous: Transport;
let store: AppStore;
const realSettle = captureWait.settle;

beforeEach(() => {
  transport = new FakeTransport();
  previous = setTransport(transport);
  store = createAppStore();
});
afterEach(() => {
  captureWait.settle = realSettle;
  setTransport(previous);
  vi.restoreAllMocks();
});

/** Holds every capture in its pause until the test lets it go. */
function holdCaptures() {
  const held: (() => void)[] = [];
  captureWait.settle = () => new Promise<void>((resolve) => held.push(resolve));
  return held;
}

function addPages(count: number) {
  for (let i = 0; i < count; i += 1) store.getState().handleImageLoaded("data:image/png;base64,AA==", 10, 10);
}

describe("the capture's left inset", () => {
  const strip: ThumbnailStripInputs = { pageCount: 2, showSidebar: true, pdfProcessMode: "text", translatedPdfDoc: null };
  it.each<[string, number, Partial<ThumbnailStripInputs>]>([
    ["two pages with the strip on", 80, {}],
    ["one page", 0, { pageCount: 1 }],
    ["the strip switched off", 0, { showSidebar: false }],
    ["the strip hidden for a translated PDF on display", 0, { translatedPdfDoc: {} }],
    ["a translated PDF kept in image mode, not on display", 80, { pdfProcessMode: "image", translatedPdfDoc: {} }],
  ])("%s: %d", (_what, inset, change) => {
    expect(captureLeftInset({ ...strip, ...change })).toBe(inset);
  });

  it("an empty capture folder goes out as null", () => {
    expect(saveDirOf("")).toBeNull();
    expect(saveDirOf("/home/u/caps")).toBe("/home/u/caps");
  });
});

describe("handleFullScreenCapture", () => {
  it("hides the viewer's controls through its pause and sends the folder, the inset and skipSave", async () => {
    const held = holdCaptures();
    transport.answer("capture_window_to_b64", "UE5H");
    addPages(3);
    store.getState().setCapturePath("/tmp/caps");
    const capture = store.getState().handleFullScreenCapture();
    expect(store.getState()).toMatchObject({ capturing: true, captureHideBoxes: false });
    await Promise.resolve();
    expect(transport.callsOf("capture_window_to_b64")).toEqual([]); // nothing before the pause ends
    held.shift()!();
    await expect(capture).resolves.toBe("UE5H");
    expect(transport.callsOf("capture_window_to_b64")).toEqual([{ saveDir: "/tmp/caps", leftInset: 80, skipSave: false }]);
    expect(store.getState().capturing).toBe(false);
  });

  it("a refused capture passes the command's text on and clears the flags; one still running keeps them", async () => {
    const held = holdCaptures();
    transport.answer("capture_window_to_b64", () => new Error("메인 영역이 모니터 밖에 있습니다"));
    const search = store.getState().handleFullScreenCapture(true);
    const toPage = store.getState().handleCaptureToPage();
    expect(store.getState()).toMatchObject({ capturing: true, captureHideBoxes: true });
    held.shift()!();
    await expect(search).rejects.toBe("메인 영역이 모니터 밖에 있습니다");
    expect(store.getState()).toMatchObject({ capturing: true, captureHideBoxes: true });
    held.shift()!();
    await expect(toPage).rejects.toBe("메인 영역이 모니터 밖에 있습니다");
    expect(store.getState()).toMatchObject({ capturing: false, captureHideBoxes: false });
    expect(transport.callsOf("capture_window_to_b64")).toEqual([
      { saveDir: null, leftInset: 0, skipSave: true },
      { saveDir: null, leftInset: 0, skipSave: true },
    ]);
    expect(store.getState().pages).toEqual([]);
  });

  it("the capture button logs its start and the failure's text, and frees the panel", async () => {
    captureWait.settle = async () => {};
    transport.answer("capture_window_to_b64", () => new Error("저장 실패: read-only"));
    store.getState().setUiLang("EN");
    await store.getState().handleCaptureClick();
    const lines = store.getState().chatMessages.map((m) => m.content);
    expect(lines).toEqual(["📸 Capturing screen...", "❌ 저장 실패: read-only"]);
    expect(store.getState()).toMatchObject({ busy: false, capturing: false });
  });
});

describe("handleScanToggle", () => {
  it("keeps the new state when the shell refuses, and says so on the console", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    transport.answer("toggle_scan_mode", new Error("always-on-top failed"));
    await expect(store.getState().handleScanToggle(true)).resolves.toBeUndefined();
    expect(store.getState().scanOn).toBe(true);
    expect(errors).toHaveBeenCalledWith("[ScanMode]", "always-on-top failed");
    await store.getState().handleScanToggle(false);
    expect(store.getState().scanOn).toBe(false);
  });

  it("leaving live mode shows the boxes again and ends the partial re-translation with its areas", async () => {
    await store.getState().handleScanToggle(true);
    addPages(1);
    store.getState().enterPartialRetranslateMode();
    store.getState().addRetranslateArea({ x: 0, y: 0, w: 50, h: 50 });
    store.setState({ boxesHidden: true });
    await store.getState().handleScanToggle(false);
    expect(store.getState()).toMatchObject({ scanOn: false, boxesHidden: false, partialRetranslateMode: false, retranslateAreas: [] });
    expect(transport.callsOf("toggle_scan_mode")).toEqual([{ scanOn: true }, { scanOn: false }]);
  });
});

describe("the capture waiting to be translated", () => {
  const free = { hasContent: true, translating: false, busy: false };
  it.each([
    ["no request", false, { requested: 0, handled: 0, ...free }],
    ["a new request, panel free", true, { requested: 5, handled: 0, ...free }],
    ["already run", false, { requested: 5, handled: 5, ...free }],
    ["while a translation runs", false, { requested: 5, handled: 0, ...free, translating: true }],
    ["while other work runs", false, { requested: 5, handled: 0, ...free, busy: true }],
    ["without content", false, { requested: 5, handled: 0, ...free, hasContent: false }],
  ])("%s → %s", (_what, due, state) => {
    expect(captureTranslateDue(state)).toBe(due);
  });
});

describe("the size of a captured PNG from its header", () => {
  function crc32(bytes: Uint8Array): number {
    let c = ~0;
    for (const b of bytes) {
      c ^= b;
      for (let k = 0; k < 8; k += 1) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
    }
    return ~c >>> 0;
  }
  function chunk(type: string, data: Uint8Array): Buffer {
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc32(body), 8 + data.length);
    return out;
  }
  function png(width: number, height: number): Buffer {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header.set([8, 6, 0, 0, 0], 8);
    const rows = Buffer.alloc((1 + width * 4) * height);
    return Buffer.concat([
      Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
      chunk("IHDR", header),
      chunk("IDAT", deflateSync(rows)),
      chunk("IEND", new Uint8Array()),
    ]);
  }
  const whole = png(868, 772);
  it.each<[string, string, { width: number; height: number } | null]>([
    ["a whole PNG", whole.toString("base64"), { width: 868, height: 772 }],
    ["a PNG cut short", whole.subarray(0, whole.length - 30).toString("base64"), null],
    ["a JPEG", Buffer.from([0xff, 0xd8, 0xff, 0xe0, ...new Array(60).fill(0)]).toString("base64"), null],
    ["no Base64", "%%%%".repeat(20), null],
    ["nothing", "", null],
  ])("%s", (_what, b64, size) => {
    expect(pngPayloadSize(b64)).toEqual(size);
  });
});
