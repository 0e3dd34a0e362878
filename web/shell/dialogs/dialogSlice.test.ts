import { beforeEach, describe, expect, it, vi } from "vitest";
import { setTransport } from "../bridge";
import { createAppStore, type AppStore } from "../store";
import { FakeTransport } from "../../testing/fakeTransport";

let store: AppStore;

/** Waits until a dialog of this kind is open (opening waits for live mode's click-through first). */
function opened(kind: string) {
  return vi.waitFor(() => expect(store.getState().openDialog?.kind).toBe(kind));
}

beforeEach(() => {
  setTransport(new FakeTransport());
  store = createAppStore();
});

const confirmView = { message: "m", confirmLabel: "OK", cancelLabel: "Cancel" };
const choiceView = { message: "m", options: [{ label: "A", value: "a" }] };
const setupView = { selectedFileId: "f", fromPage: 1, toPage: 2, currentPageInFile: 1 };

describe("the dialog state", () => {
  it.each([
    ["confirm", confirmView, false],
    ["choice", choiceView, null],
    ["translateSetup", setupView, null],
  ] as const)("a %s replaced by a newer dialog, or dismissed, answers as cancelled", async (kind, view, dismissed) => {
    const replaced = store.getState().showDialog(kind, view as never);
    await opened(kind);
    const newer = store.getState().showDialog("confirm", confirmView);
    await expect(replaced).resolves.toBe(dismissed);
    await opened("confirm");
    const again = store.getState().showDialog(kind, view as never);
    await expect(newer).resolves.toBe(false);
    await opened(kind);
    store.getState().dismissDialog();
    await expect(again).resolves.toBe(dismissed);
    expect(store.getState().openDialog).toBeNull();
  });

  it("is plain data: the caller's answer is not part of it", async () => {
    const answer = store.getState().showDialog("choice", choiceView);
    await opened("choice");
    const open = store.getState().openDialog;
    expect(JSON.parse(JSON.stringify(open))).toEqual(open);
    store.getState().updateDialog("confirm", { message: "other kind" }); // not the open kind
    store.getState().updateDialog("choice", { message: "changed" });
    expect(store.getState().openDialog).toMatchObject({ kind: "choice", id: open!.id, message: "changed" });
    store.getState().answerDialog("choice", "a");
    await expect(answer).resolves.toBe("a");
  });
});
