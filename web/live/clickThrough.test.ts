import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setTransport, type Transport } from "../shell/bridge";
import { createAppStore, type AppStore } from "../shell/store";
import { FakeTransport } from "../testing/fakeTransport";
import { boxesActive, ensureClickThroughOffForDialog, type ClickThroughInputs } from "./clickThrough";
import { startLiveWatchers } from "./liveWatchers";

let transport: FakeTransport;
let previous: Transport;

beforeEach(() => {
  transport = new FakeTransport();
  previous = setTransport(transport);
});
afterEach(() => {
  vi.useRealTimers();
  setTransport(previous);
});

const layoutCalls = () =>
  transport.calls.filter((c) => c.name === "set_boxes_active" || c.name === "set_ignore_cursor_events").map((c) => [c.name, Object.values(c.args)[0]]);

describe("ensureClickThroughOffForDialog", () => {
  it("makes the window clickable, waits past a follower tick, makes it clickable again, then lets the dialog open", async () => {
    vi.useFakeTimers();
    let done = false;
    const handover = ensureClickThroughOffForDialog().then(() => (done = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(layoutCalls()).toEqual([
      ["set_boxes_active", true],
      ["set_ignore_cursor_events", false],
    ]);
    await vi.advanceTimersByTimeAsync(79);
    expect(layoutCalls()).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(layoutCalls()).toEqual([
      ["set_boxes_active", true],
      ["set_ignore_cursor_events", false],
      ["set_ignore_cursor_events", false],
    ]);
    await vi.advanceTimersByTimeAsync(29);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
    await handover;
  });

  it("ends quietly at the first refusal", async () => {
    transport.answer("set_ignore_cursor_events", new Error("no window"));
    await expect(ensureClickThroughOffForDialog()).resolves.toBeUndefined();
    expect(layoutCalls()).toEqual([
      ["set_boxes_active", true],
      ["set_ignore_cursor_events", false],
    ]);
  });
});

describe("boxes_active", () => {
  const none: ClickThroughInputs = {
    scanOn: false,
    drawTool: "select",
    anyDialogOpen: false,
    hasBoxes: false,
    boxesHidden: false,
    translating: false,
  };
  it.each<[string, boolean, Partial<ClickThroughInputs>]>([
    ["nothing in use", false, {}],
    ["live mode alone", false, { scanOn: true }],
    ["a shape tool in live mode", true, { scanOn: true, drawTool: "rect" }],
    ["a shape tool outside live mode (docking alone)", false, { drawTool: "pen" }],
    ["a dialog", true, { anyDialogOpen: true }],
    ["visible boxes", true, { hasBoxes: true }],
    ["hidden boxes", false, { hasBoxes: true, boxesHidden: true }],
    ["hidden boxes with a dialog", true, { hasBoxes: true, boxesHidden: true, anyDialogOpen: true }],
    ["hidden flag without boxes", false, { boxesHidden: true }],
    ["a running translation", true, { translating: true, hasBoxes: true, boxesHidden: true }],
  ])("%s → %s", (_what, active, change) => {
    expect(boxesActive({ ...none, ...change })).toBe(active);
  });
});

describe("the boxes_active report", () => {
  let store: AppStore;
  let stop: () => void;
  const reports = () => transport.callsOf("set_boxes_active").map((a) => a.active);

  beforeEach(() => {
    store = createAppStore();
    stop = startLiveWatchers(store);
  });
  afterEach(() => stop());

  function pageWithItems(count: number) {
    const pageId = store.getState().handleImageLoaded("data:image/png;base64,AA==", 10, 10)!;
    const items = Array.from({ length: count }, (_, i) => ({
      id: `i${i}`, x: 0, y: 0, w: 1, h: 1, original: "", translated: "", text: "t", visible: true, fontSize: 12, selected: false,
    }));
    store.getState().setItems(items, pageId);
    return pageId;
  }

  it("goes out once at start and again on every change of its inputs, not of anything else", () => {
    expect(reports()).toEqual([false]);
    store.getState().setSidebarW(450);
    store.getState().pushMsg({ role: "system", content: "a line" });
    expect(reports()).toEqual([false]);
    store.getState().setShowSettings(true);
    store.getState().setShowSettings(false);
    void store.getState().handleScanToggle(true);
    store.getState().setDrawTool("circle");
    store.getState().setDrawTool("select");
    store.getState().enterPartialRetranslateMode();
    store.getState().exitPartialRetranslateMode();
    expect(reports()).toEqual([false, true, false, false, true, false, true, false]);
  });

  it("follows the boxes of the current page and their hiding; new boxes show again", () => {
    void store.getState().handleScanToggle(true);
    const first = pageWithItems(2);
    expect(reports().at(-1)).toBe(true);
    store.getState().toggleBoxesHidden();
    expect(reports().at(-1)).toBe(false);
    store.getState().setItems((items) => items.slice(1), first);
    expect(store.getState().boxesHidden).toBe(false);
    expect(reports().at(-1)).toBe(true);
    store.getState().toggleBoxesHidden();
    store.getState().setItems([], first);
    expect(store.getState().boxesHidden).toBe(true); // no boxes: the flag stays as it was
    void store.getState().handleScanToggle(false);
    expect(store.getState().boxesHidden).toBe(false);
  });

  it("a confirm in live mode: the hand-over first, then kept true while open, recomputed on close", async () => {
    void store.getState().handleScanToggle(true);
    transport.calls.length = 0;
    const answer = store.getState().confirmAction("sure?");
    await vi.waitFor(() => expect(store.getState().openDialog?.kind).toBe("confirm"), { timeout: 10_000 });
    store.getState().answerDialog("confirm", true);
    await expect(answer).resolves.toBe(true);
    expect(layoutCalls()).toEqual([
      ["set_boxes_active", true],
      ["set_ignore_cursor_events", false],
      ["set_ignore_cursor_events", false],
      ["set_boxes_active", true],
      ["set_boxes_active", false],
    ]);
  });

  it("outside live mode and docking a dialog opens without the hand-over", async () => {
    const answer = store.getState().confirmAction("sure?");
    await Promise.resolve();
    expect(store.getState().openDialog?.kind).toBe("confirm");
    store.getState().answerDialog("confirm", false);
    await answer;
    expect(transport.callsOf("set_ignore_cursor_events")).toEqual([]);
  });
});
