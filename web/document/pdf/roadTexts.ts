// The message-log texts of the PDF text road, in the three interface languages.
import { localize, type LangCode } from "../../shell/i18n";

/** Labels of the three target languages, the same in every interface language. */
export const LANG_LABELS: Readonly<Record<LangCode, string>> = { KO: "한국어", EN: "English", JP: "日本語" };

export interface LinesFoundCounts {
  fragments: number;
  lines: number;
  bold: number;
  underline: number;
}

/** Seconds with one decimal, halves upward. */
export function secondsText(ms: number): string {
  return (Math.floor(ms / 100 + 0.5) / 10).toFixed(1);
}

export const roadTexts = {
  start: (ui: string) => localize(ui, "📄 PDF 텍스트 레이어 추출 시작", "📄 Extracting PDF text layer...", "📄 PDF テキストレイヤー抽出開始"),
  noText: (ui: string) =>
    localize(
      ui,
      '⚠️ 이 PDF에 텍스트 레이어가 없습니다 (만화/스캔 PDF). "이미지 변환" 모드를 시도해주세요.',
      '⚠️ This PDF has no text layer (comic/scanned PDF). Try "Image Conversion" mode.',
      '⚠️ この PDF にはテキストレイヤーがありません (漫画/スキャン PDF)。"画像変換" モードを試してください。',
    ),
  linesFound: (ui: string, c: LinesFoundCounts, lang: LangCode) => {
    const label = LANG_LABELS[lang];
    return localize(
      ui,
      `   · ${c.fragments}개 조각 → ${c.lines}줄 (Bold ${c.bold}, Underline ${c.underline}). ${label} 번역 중...`,
      `   · ${c.fragments} fragments → ${c.lines} lines (Bold ${c.bold}, Underline ${c.underline}). Translating to ${label}...`,
      `   · ${c.fragments} 個の断片 → ${c.lines} 行 (Bold ${c.bold}, Underline ${c.underline})。${label} に翻訳中…`,
    );
  },
  warning: (warning: string) => `⚠️ ${warning}`,
  done: (elapsedMs: number, entries: number) => `✅ ${secondsText(elapsedMs)}s · ${entries} entries · PDF text`,
};
