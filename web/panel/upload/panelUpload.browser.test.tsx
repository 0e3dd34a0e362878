import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { userEvent } from "vitest/browser";
import { DocumentDialogs } from "../../shell/dialogs/DocumentDialogs";
import { setTransport } from "../../shell/bridge";
import { I18nProvider } from "../../shell/I18nContext";
import { AppStoreProvider, createAppStore, type AppStore } from "../../shell/store";
import { FakeTransport } from "../../testing/fakeTransport";
import { render, settle, unmountAll } from "../../testing/render";
import { ChatPanel } from "../ChatPanel";

let store: AppStore;
let root: HTMLElement;

async function pngFile(name: string, width: number, height: number): Promise<File> {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  canvas.getContext("2d")!.fillRect(0, 0, width, height);
  const blob = await new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), "image/png"));
  return new File([blob], name, { type: "image/png" });
}

beforeEach(async () => {
  setTransport(new FakeTransport());
  store = createAppStore();
  root = await render(
    <AppStoreProvider store={store}>
      <I18nProvider uiLang="KO" setUiLang={() => {}}>
        <div style={{ width: 380, height: 700 }}>
          <ChatPanel />
        </div>
        <DocumentDialogs />
      </I18nProvider>
    </AppStoreProvider>,
  );
});

afterEach(unmountAll);

const get = (id: string) => root.querySelector<HTMLElement>(`[data-testid="${id}"]`);

async function until(condition: () => boolean, what: string) {
  for (let i = 0; i < 200 && !condition(); i++) await settle(() => new Promise((r) => setTimeout(r, 10)));
  expect(condition(), what).toBe(true);
}

describe("the panel's file input", () => {
  it("opens the same file chosen twice, and a replacement answered no keeps the document", async () => {
    const input = get("file-input") as HTMLInputElement;
    const file = await pngFile("page.png", 40, 30);

    await settle(() => userEvent.upload(input, file));
    await until(() => store.getState().uploadedFiles.length === 1, "the first choice is loaded");
    expect(input.value).toBe(""); // reset, so the same file can come again
    const first = store.getState().uploadedFiles[0]!.id;
    expect(store.getState().pages[0]).toMatchObject({ width: 40, height: 30 });
    expect(get("file-drop-name")!.textContent).toBe("page.png");

    // The same file again: the change is seen, so the replacement question comes.
    await settle(() => userEvent.upload(input, file));
    await until(() => get("confirm-dialog") !== null, "the replacement question");
    expect(get("confirm-dialog")!.textContent).toContain("파일 교체 확인");
    await settle(() => userEvent.click(get("confirm-ok")!));
    await until(() => store.getState().uploadedFiles[0]?.id !== first, "the file is opened a second time");
    expect(store.getState().uploadedFiles.length).toBe(1);
    const second = store.getState().uploadedFiles[0]!.id;

    // No to the replacement: the document stays as it was.
    const other = await pngFile("other.png", 10, 10);
    await settle(() => userEvent.upload(input, other));
    await until(() => get("confirm-dialog") !== null, "the replacement question again");
    await settle(() => userEvent.click(get("confirm-cancel")!));
    await until(() => get("confirm-dialog") === null, "the question closes");
    await settle();
    expect(store.getState().uploadedFiles.map((f) => f.id)).toEqual([second]);
    expect(get("file-drop-name")!.textContent).toBe("page.png");
  });

  it("takes several files only in the translate tab", async () => {
    expect((get("file-input") as HTMLInputElement).multiple).toBe(false);
    await settle(() => userEvent.click(get("mode-tab-translate")!));
    expect((get("file-input") as HTMLInputElement).multiple).toBe(true);
    expect((get("file-input") as HTMLInputElement).accept).toBe("application/pdf,image/png,image/jpeg,image/jpg,image/webp,.zip");
    const files = [await pngFile("b.png", 8, 8), await pngFile("a.png", 8, 8)];
    await settle(() => userEvent.upload(get("file-input")!, files));
    await until(() => store.getState().pages.length === 2, "both images go to the document model");
  });

  it("opens only the first of several files in the search tab", async () => {
    // Chosen through the input of the search tab (which takes one) or dropped there: the same road.
    const area = get("file-drop-area")!;
    const transfer = new DataTransfer();
    transfer.items.add(await pngFile("first.png", 12, 9));
    transfer.items.add(await pngFile("second.png", 8, 8));
    await settle(() => area.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true })));
    await until(() => store.getState().pages.length === 1, "one page");
    expect(store.getState().pages[0]).toMatchObject({ width: 12, height: 9 });
    expect(get("file-drop-name")!.textContent).toBe("first.png");
  });

  it("refuses a click while a translation runs and dims the area", async () => {
    await settle(() => store.setState({ translating: true }));
    const area = get("file-drop-area")!;
    expect(getComputedStyle(area).cursor).toBe("not-allowed");
    let chooserOpened = false;
    (get("file-input") as HTMLInputElement).addEventListener("click", () => (chooserOpened = true));
    await settle(() => userEvent.click(area));
    expect(chooserOpened).toBe(false);
    expect(store.getState().chatMessages.map((m) => [m.role, m.content])).toEqual([["system", "⏳ 처리 중 — 완료 후 파일 변경 가능"]]);
    expect((get("mode-tab-translate") as HTMLButtonElement).disabled).toBe(true);
  });
});
