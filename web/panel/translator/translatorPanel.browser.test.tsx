import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { userEvent } from "vitest/browser";
import { setTransport } from "../../shell/bridge";
import type { TextTranslateResponse } from "../../shell/commands";
import { I18nProvider } from "../../shell/I18nContext";
import type { LangCode } from "../../shell/i18n";
import { FakeTransport } from "../../testing/fakeTransport";
import { render, settle, unmountAll } from "../../testing/render";
import { TranslatorPanel } from "./TranslatorPanel";

let transport: FakeTransport;
let root: HTMLElement;
let signedIn: boolean;
let gateAsked: number;
let setShown: (shown: boolean) => void;
let setLang: (lang: LangCode) => void;

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((res) => (resolve = res));
  return { promise, resolve };
}

function Harness() {
  const [shown, show] = useState(true);
  const [lang, changeLang] = useState<LangCode>("KO");
  setShown = show;
  setLang = changeLang;
  const gate = () => {
    gateAsked += 1;
    return signedIn;
  };
  return (
    <I18nProvider uiLang={lang} setUiLang={changeLang}>
      <div style={{ display: "flex", flexDirection: "column", height: "700px", width: "380px" }}>
        {shown && <TranslatorPanel ensureSignedIn={gate} />}
      </div>
    </I18nProvider>
  );
}

const get = (id: string) => root.querySelector<HTMLElement>(`[data-testid="${id}"]`);
const input = () => get("translator-input") as HTMLTextAreaElement;
const output = () => get("translator-output")!.textContent;
const button = (id: string) => get(id) as HTMLButtonElement;

beforeEach(async () => {
  transport = new FakeTransport();
  setTransport(transport);
  signedIn = true;
  gateAsked = 0;
  root = await render(<Harness />);
});

afterEach(async () => {
  vi.restoreAllMocks();
  await unmountAll();
});

async function type(text: string) {
  await userEvent.click(input());
  await userEvent.fill(input(), text);
}

describe("text translator", () => {
  it("sends the input as typed with the chosen code, shows the result and the partial warning", async () => {
    const answers: TextTranslateResponse[] = [
      { translated: "你好", truncated: true },
      { translated: "Hallo", truncated: false },
    ];
    transport.answer("translate_text", () => answers.shift());
    await userEvent.selectOptions(get("translator-target") as HTMLSelectElement, "ZH_CN");
    await type("  hello \n");
    await userEvent.click(button("translator-translate"));
    await settle();
    expect(transport.callsOf("translate_text")).toEqual([{ sourceText: "  hello \n", targetLang: "ZH_CN" }]);
    expect(output()).toBe("你好");
    expect(get("translator-truncated")!.textContent).toBe("⚠ 5000자 초과 — 일부만 번역됨");

    // a new target does not translate again; the old result stays
    await userEvent.selectOptions(get("translator-target") as HTMLSelectElement, "DE");
    expect(transport.callsOf("translate_text").length).toBe(1);
    expect(output()).toBe("你好");

    await userEvent.click(input());
    await userEvent.keyboard("{Control>}{Enter}{/Control}");
    await settle();
    expect(transport.callsOf("translate_text")[1]).toEqual({ sourceText: "  hello \n", targetLang: "DE" });
    expect(input().value).toBe("  hello \n");
    expect(output()).toBe("Hallo");
    expect(get("translator-truncated")).toBeNull();
  });

  it("while busy the button spins and Ctrl+Enter does nothing; a closed tab never shows the late answer", async () => {
    const answer = deferred<TextTranslateResponse>();
    transport.answer("translate_text", () => answer.promise);
    await type("text");
    await userEvent.click(button("translator-translate"));
    expect(button("translator-translate").disabled).toBe(true);
    expect(button("translator-translate").textContent).toBe("번역 중...");
    expect(output()).toBe("번역 중...");
    await userEvent.click(input());
    await userEvent.keyboard("{Control>}{Enter}{/Control}");
    expect(transport.callsOf("translate_text").length).toBe(1);

    await settle(() => setShown(false));
    await settle(() => answer.resolve({ translated: "late", truncated: true }));
    await settle(() => setShown(true));
    expect(input().value).toBe("");
    expect(output()).toBe("[번역 시작] 버튼을 누르면 결과가 표시됩니다");
    expect((get("translator-target") as HTMLSelectElement).value).toBe("EN");
    expect(get("translator-truncated")).toBeNull();
  });

  it("Ctrl+Enter or Meta+Enter on spaces clears result, error and warning without asking the gate", async () => {
    transport.answer("translate_text", { translated: "result", truncated: true });
    await type("abc");
    await userEvent.click(button("translator-translate"));
    await settle();
    expect(output()).toBe("result");
    await type("   ");
    expect(button("translator-translate").disabled).toBe(true);
    gateAsked = 0;
    await userEvent.keyboard("{Meta>}{Enter}{/Meta}");
    await settle();
    expect(output()).toBe("[번역 시작] 버튼을 누르면 결과가 표시됩니다");
    expect(get("translator-truncated")).toBeNull();
    expect(gateAsked).toBe(0);
    expect(input().value).toBe("   ");
    expect(transport.callsOf("translate_text").length).toBe(1);
  });

  it("a failure shows ❌ and its text, clears the result and keeps the input; swap then does nothing", async () => {
    const answers: unknown[] = [{ translated: "first", truncated: false }, new Error("Translate failed: quota")];
    transport.answer("translate_text", () => answers.shift());
    await type("source");
    await userEvent.click(button("translator-translate"));
    await settle();
    await userEvent.click(button("translator-translate"));
    await settle();
    expect(output()).toBe("❌ Translate failed: quota");
    expect(input().value).toBe("source");
    expect(button("translator-swap").disabled).toBe(true);
    expect(button("translator-copy").disabled).toBe(true);
  });

  it("a closed gate sends nothing and leaves the panel as it was", async () => {
    signedIn = false;
    await type("hello");
    await userEvent.click(button("translator-translate"));
    await settle();
    expect(gateAsked).toBe(1);
    expect(transport.callsOf("translate_text")).toEqual([]);
    expect(output()).toBe("[번역 시작] 버튼을 누르면 결과가 표시됩니다");
    expect(button("translator-translate").disabled).toBe(false);
  });

  it("swap moves the result into the input and keeps the target", async () => {
    transport.answer("translate_text", { translated: "Bonjour", truncated: true });
    await userEvent.selectOptions(get("translator-target") as HTMLSelectElement, "FR");
    await type("Hello");
    await userEvent.click(button("translator-translate"));
    await settle();
    await userEvent.click(button("translator-swap"));
    expect(input().value).toBe("Bonjour");
    expect(output()).toBe("[번역 시작] 버튼을 누르면 결과가 표시됩니다");
    expect(get("translator-truncated")).toBeNull();
    expect((get("translator-target") as HTMLSelectElement).value).toBe("FR");
  });

  it("a paste over 5000 code units keeps the first 5000 and the counter reads 5000/5000", async () => {
    await userEvent.click(input());
    const text = "가나다라".repeat(1500);
    // inserted through the engine's own editing path, as a paste is
    input().focus();
    await settle(() => document.execCommand("insertText", false, text));
    expect(input().value).toBe(text.slice(0, 5000));
    expect(get("translator-count")!.textContent).toBe("5000/5000");
  });

  it("the options follow the UI language at once", async () => {
    const first = () => (get("translator-target") as HTMLSelectElement).options[0]!.textContent;
    const options = () => (get("translator-target") as HTMLSelectElement).options.length;
    expect(first()).toBe("한국어 (한국어)");
    expect(options()).toBe(16);
    await settle(() => setLang("EN"));
    expect(first()).toBe("Korean (한국어)");
    await settle(() => setLang("JP"));
    expect(first()).toBe("韓国語 (한국어)");
    expect(get("translator-translate")!.textContent).toBe("翻訳開始(Ctrl+Enter)");
  });

  it("copy confirms for 1500 ms after a write that succeeded, and not at all after one that failed", async () => {
    transport.answer("translate_text", { translated: "copied text", truncated: false });
    await type("x");
    await userEvent.click(button("translator-translate"));
    await settle();
    const written: string[] = [];
    const write = vi.spyOn(navigator.clipboard, "writeText").mockImplementation(async (t: string) => void written.push(t));
    await userEvent.click(button("translator-copy"));
    await settle();
    expect(written).toEqual(["copied text"]);
    expect(button("translator-copy").textContent).toBe("복사됨");
    await expect.poll(() => button("translator-copy").textContent, { timeout: 4000 }).toBe("복사");

    write.mockImplementation(async () => {
      throw new DOMException("denied", "NotAllowedError");
    });
    await userEvent.click(button("translator-copy"));
    await settle();
    expect(write).toHaveBeenCalledTimes(2);
    expect(button("translator-copy").textContent).toBe("복사");
  });
});
