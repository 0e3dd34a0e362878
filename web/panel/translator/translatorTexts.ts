// The text translator's texts. No React, no DOM.
import { txFor, type LangCode } from "../../shell/i18n";

export const translatorTexts = (lang: LangCode) => {
  const t = txFor(lang);
  return {
    target: t("번역 대상", "Target", "対象"),
    swap: t("입력 ↔ 출력 교환", "Swap input ↔ output", "入力 ↔ 出力 入替"),
    input: t("입력 (자동 감지)", "Input (auto-detect)", "入力 (自動検出)"),
    placeholder: t(
      "번역할 텍스트를 입력 후 아래 [번역 시작] 또는 Ctrl+Enter",
      "Enter text, then press [Translate] or Ctrl+Enter",
      "テキストを入力後、[翻訳開始] または Ctrl+Enter",
    ),
    translating: t("번역 중...", "Translating...", "翻訳中..."),
    translate: t("번역 시작", "Translate", "翻訳開始"),
    output: t("번역 결과", "Translated", "翻訳結果"),
    copy: t("복사", "Copy", "コピー"),
    copied: t("복사됨", "Copied", "コピー済み"),
    idle: t("[번역 시작] 버튼을 누르면 결과가 표시됩니다", "Press [Translate] to see the result", "[翻訳開始] ボタンで結果が表示されます"),
    truncated: t("⚠ 5000자 초과 — 일부만 번역됨", "⚠ Over 5000 chars — partial only", "⚠ 5000 文字超過 — 一部のみ翻訳"),
  };
};
