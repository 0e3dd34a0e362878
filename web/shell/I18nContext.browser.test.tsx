import { afterEach, describe, expect, it } from "vitest";
import { I18nProvider, useI18n, useTx, type I18nValue } from "./I18nContext";
import type { LangCode } from "./i18n";
import { render, settle, unmountAll } from "../testing/render";
import { createRoot } from "react-dom/client";
import { act } from "react";

afterEach(unmountAll);

const seen: I18nValue[] = [];

function Probe() {
  const i18n = useI18n();
  const tx = useTx();
  seen.push(i18n);
  return (
    <p>
      {i18n.uiLang}|{i18n.t("settings_close")}|{i18n.t("missing_key")}|{tx("닫기", "Close")}|{tx("닫기", "Close", "閉じる")}
    </p>
  );
}

describe("language context", () => {
  it("without a root it holds Korean, a lookup that returns its key and a setter that does nothing", async () => {
    const root = await render(<Probe />);
    expect(root.textContent).toBe("KO|settings_close|missing_key|닫기|닫기");
    expect(() => seen.at(-1)!.setUiLang("EN")).not.toThrow();
  });

  it.each([
    ["KO", "KO|닫기|missing_key|닫기|닫기"],
    ["EN", "EN|Close|missing_key|Close|Close"],
    ["JP", "JP|閉じる|missing_key|Close|閉じる"],
  ] as const)("under a root with %s", async (lang, text) => {
    const root = await render(
      <I18nProvider uiLang={lang} setUiLang={() => {}}>
        <Probe />
      </I18nProvider>,
    );
    expect(root.textContent).toBe(text);
  });

  it("renews the value only when the UI language changes, and redraws the triples at once", async () => {
    const setUiLang = () => {};
    const container = document.createElement("div");
    document.body.appendChild(container);
    const root = createRoot(container);
    const draw = (lang: LangCode, extra: number) =>
      act(async () =>
        root.render(
          <I18nProvider uiLang={lang} setUiLang={setUiLang}>
            <Probe key="probe" />
            <span>{extra}</span>
          </I18nProvider>,
        ),
      );
    seen.length = 0;
    await draw("KO", 1);
    await draw("KO", 2);
    await draw("EN", 3);
    await settle();
    expect(container.textContent).toBe("EN|Close|missing_key|Close|Close3");
    const distinct = new Set(seen);
    expect(distinct.size).toBe(2);
    await act(async () => root.unmount());
  });
});
