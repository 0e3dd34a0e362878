import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { userEvent } from "vitest/browser";
import { setTransport } from "../bridge";
import { I18nProvider } from "../I18nContext";
import { AppStoreProvider, createAppStore, type AppStore } from "../store";
import { FakeTransport } from "../../testing/fakeTransport";
import { render, settle, unmountAll } from "../../testing/render";
import { DocumentDialogs } from "./DocumentDialogs";
import { openPdfDocument } from "../../document/load/pdfDocument";
import { pdfBytes } from "../../document/testing/fixtures";

let store: AppStore;
let root: HTMLElement;

beforeEach(async () => {
  setTransport(new FakeTransport());
  store = createAppStore();
  root = await render(
    <AppStoreProvider store={store}>
      <I18nProvider uiLang="KO" setUiLang={() => {}}>
        <div data-testid="under">underneath</div>
        <DocumentDialogs />
      </I18nProvider>
    </AppStoreProvider>,
  );
});

afterEach(unmountAll);

const get = (id: string) => root.querySelector<HTMLElement>(`[data-testid="${id}"]`);
const all = (id: string) => [...root.querySelectorAll<HTMLElement>(`[data-testid="${id}"]`)];

/** Clicks the backdrop itself, beside the dialog's box. */
async function clickBeside(dialog: HTMLElement) {
  await settle(() => userEvent.click(dialog, { position: { x: 5, y: 5 } }));
}

describe("confirm dialog", () => {
  it("covers the whole window above the rest and gives the focus to cancel", async () => {
    let answer: Promise<boolean> | undefined;
    await settle(() => {
      answer = store.getState().confirmAction("첫 줄\n둘째 줄", { title: "제목" });
    });
    const dialog = get("confirm-dialog")!;
    const rect = dialog.getBoundingClientRect();
    expect([rect.left, rect.top, rect.width, rect.height]).toEqual([0, 0, window.innerWidth, window.innerHeight]);
    expect(document.elementFromPoint(2, 2)).toBe(dialog);
    expect(dialog.textContent).toContain("제목");
    expect(get("confirm-dialog-box")!.innerText).toContain("첫 줄\n둘째 줄");
    expect([get("confirm-cancel")!.textContent, get("confirm-ok")!.textContent]).toEqual(["취소", "확인"]);
    expect(document.activeElement).toBe(get("confirm-cancel"));
    await settle(() => userEvent.click(get("confirm-ok")!));
    await expect(answer).resolves.toBe(true);
    expect(get("confirm-dialog")).toBeNull();
  });

  it("keeps a long file name without breaks inside its box", async () => {
    const name = `${"very_long_archive_name_".repeat(8)}.zip/${"page_".repeat(20)}001.png`;
    await settle(() => {
      void store.getState().confirmAction(`다음 파일을 열 수 없습니다 (손상되었거나 지원하지 않는 형식):\n• ${name}`);
    });
    const box = get("confirm-dialog-box")!;
    expect(box.getBoundingClientRect().width).toBeLessThanOrEqual(448);
    expect(box.scrollWidth).toBeLessThanOrEqual(box.clientWidth);
    const message = box.querySelector<HTMLElement>("[data-testid=dialog-message]")!;
    expect(message.getBoundingClientRect().right).toBeLessThanOrEqual(box.getBoundingClientRect().right);
    expect(message.scrollWidth).toBeLessThanOrEqual(message.clientWidth);
  });

  it.each([
    ["cancel button", async () => userEvent.click(get("confirm-cancel")!)],
    ["backdrop", async () => clickBeside(get("confirm-dialog")!)],
  ])("answers false from the %s", async (_, act) => {
    let answer: Promise<boolean> | undefined;
    await settle(() => {
      answer = store.getState().confirmAction("?");
    });
    await settle(act);
    await expect(answer).resolves.toBe(false);
    expect(get("confirm-dialog")).toBeNull();
  });
});

describe("choice dialog", () => {
  const options = [
    { label: "PDF만 (1개)", value: "pdf", primary: true },
    { label: "이미지만 (2개)", value: "image" },
    { label: "취소", value: "cancel" },
  ];

  it("answers the value of the option clicked", async () => {
    let answer: Promise<string | null> | undefined;
    await settle(() => {
      answer = store.getState().chooseOption("어느 쪽?", options, { title: "zip 안 종류 선택" });
    });
    expect(all("choice-pdf").length + all("choice-image").length + all("choice-cancel").length).toBe(3);
    await settle(() => userEvent.click(get("choice-image")!));
    await expect(answer).resolves.toBe("image");
  });

  it("answers none from the backdrop", async () => {
    let answer: Promise<string | null> | undefined;
    await settle(() => {
      answer = store.getState().chooseOption("어느 쪽?", options);
    });
    await clickBeside(get("choice-dialog")!);
    await expect(answer).resolves.toBeNull();
  });
});

describe("translate-setup dialog", () => {
  async function loadTwoPdfs() {
    for (const [name, n] of [["짧은.pdf", 2], ["긴.pdf", 5]] as const) {
      const doc = await openPdfDocument(await pdfBytes(n));
      await settle(() => store.getState().handlePdfLoaded(doc, name));
    }
    await settle(() => store.getState().setGlobalPageIndex(5)); // page 3 of the second file
  }

  async function open() {
    let answer: Promise<unknown> | undefined;
    await settle(() => {
      answer = store.getState().setupTranslate();
    });
    await settle();
    return { answer: answer! }; // wrapped: an async function would wait for the answer itself
  }

  async function type(id: string, text: string) {
    // select what the field holds and type over it, as a user does
    await settle(() => userEvent.click(get(id)!));
    await settle(() => userEvent.keyboard(`{Control>}a{/Control}${text}`));
  }

  it("starts on the active file with its whole range and answers the chosen range", async () => {
    await loadTwoPdfs();
    const { answer } = await open();
    expect(all("setup-file").map((b) => b.textContent)).toEqual(["짧은.pdf2장", "긴.pdf5장"]);
    expect(get("setup-summary")!.textContent).toBe("선택: 5장 · 예상 ~1분");
    await settle(() => userEvent.click(get("setup-current")!));
    expect(get("setup-current")!.textContent).toBe("현재 (3)");
    expect(get("setup-summary")!.textContent).toBe("선택: 1장 · 예상 ~1분");
    await settle(() => userEvent.click(get("setup-start")!));
    const [, long] = store.getState().uploadedFiles;
    await expect(answer).resolves.toEqual({ fileId: long!.id, fromPage: 3, toPage: 3 });
  });

  it("clamps what is typed and disables the start for a range from 5 to 3", async () => {
    await loadTwoPdfs();
    await open();
    await type("setup-from", "5");
    await type("setup-to", "3");
    expect(get("setup-summary")!.textContent).toBe("선택: -1장 · 예상 ~1분");
    expect((get("setup-start") as HTMLButtonElement).disabled).toBe(true);
    await type("setup-to", "9");
    expect((get("setup-to") as HTMLInputElement).value).toBe("9"); // clamped on commit, not while typing
    await settle(() => userEvent.keyboard("{Enter}"));
    expect((get("setup-to") as HTMLInputElement).value).toBe("5");
    await settle(() => userEvent.click(get("setup-all")!));
    expect(get("setup-summary")!.textContent).toBe("선택: 5장 · 예상 ~1분");
  });

  it.each([
    ["{End}{Backspace}3{Enter}", "3"],
    ["{End}{Backspace}3{Tab}", "3"],
    ["{Control>}a{/Control}{Backspace}{Enter}", "1"],
    ["{Control>}a{/Control}0{Enter}", "1"],
  ])("the to field of a 5-page file retyped with %s holds %s", async (keys, value) => {
    await loadTwoPdfs();
    await open();
    await settle(() => userEvent.click(get("setup-to")!));
    await settle(() => userEvent.keyboard(keys));
    expect((get("setup-to") as HTMLInputElement).value).toBe(value);
  });

  it("commits a range still being typed when the start is pressed", async () => {
    await loadTwoPdfs();
    const { answer } = await open();
    await settle(() => userEvent.click(get("setup-to")!));
    await settle(() => userEvent.keyboard("{End}{Backspace}2"));
    await settle(() => get("setup-start")!.click()); // a press that does not move the focus first
    const [, long] = store.getState().uploadedFiles;
    await expect(answer).resolves.toEqual({ fileId: long!.id, fromPage: 1, toPage: 2 });
  });

  it("resets the range when another file is chosen and answers none from cancel", async () => {
    await loadTwoPdfs();
    const { answer } = await open();
    await settle(() => userEvent.click(all("setup-file")[0]!));
    expect((get("setup-to") as HTMLInputElement).value).toBe("2");
    expect(get("setup-current")!.textContent).toBe("현재 (1)");
    await settle(() => userEvent.click(get("setup-cancel")!));
    await expect(answer).resolves.toBeNull();
  });

  it("disables the start when the chosen file is deleted meanwhile", async () => {
    await loadTwoPdfs();
    await open();
    const [, long] = store.getState().uploadedFiles;
    await settle(() => store.getState().handleDeleteFiles([long!.id]));

    expect((get("setup-start") as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("Escape", () => {
  it.each([
    ["confirm", () => store.getState().confirmAction("?"), false],
    ["choice", () => store.getState().chooseOption("?", [{ label: "A", value: "a" }]), null],
  ] as const)("answers the %s dialog as its cancel does", async (_, ask, dismissed) => {
    let answer: Promise<unknown> | undefined;
    await settle(() => {
      answer = ask();
    });
    await settle(() => userEvent.keyboard("{Escape}"));
    await expect(answer).resolves.toBe(dismissed);
    expect(store.getState().openDialog).toBeNull();
  });

  it("answers the set-up dialog none, also from inside a page field", async () => {
    await settle(() => store.getState().handleImageLoaded("data:image/png;base64,AA", 1, 1));
    let answer: Promise<unknown> | undefined;
    await settle(() => {
      answer = store.getState().setupTranslate();
    });
    await settle();
    await settle(() => userEvent.click(get("setup-from")!));
    await settle(() => userEvent.keyboard("{Escape}"));
    await expect(answer).resolves.toBeNull();
    expect(get("setup-dialog")).toBeNull();
  });
});
