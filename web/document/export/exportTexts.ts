// The texts the translated-PDF writer hands back, in the three interface languages.
import { localize } from "../../shell/i18n";

export const exportTexts = {
  noActiveFile: (ui: string) => localize(ui, "활성 파일이 없습니다", "No active file", "アクティブファイルがありません"),
  notPdf: (ui: string) => localize(ui, "현재 파일이 PDF가 아닙니다", "Current file is not a PDF", "現在のファイルは PDF ではありません"),
  bytesNotKept: (ui: string) =>
    localize(
      ui,
      "원본 PDF 바이트가 보존되지 않았습니다 (다시 업로드 필요)",
      "Original PDF bytes were not preserved (please re-upload)",
      "元の PDF バイトが保持されていません (再アップロードが必要)",
    ),
  noItems: (ui: string) =>
    localize(ui, "번역된 항목이 없습니다 (먼저 번역 실행)", "No translated items (run translation first)", "翻訳済み項目がありません (まず翻訳を実行)"),
  /** The export's own failure, as the build reports it. */
  failed: (error: string) => `❌ ${error}`,
  /** Shown next to a finished export that could not put every item on paper. */
  leftOut: (ui: string, count: number) =>
    localize(
      ui,
      `⚠️ ${count}개 항목은 PDF에 다 싣지 못했습니다 (자리 부족 또는 글꼴에 없는 글자)`,
      `⚠️ ${count} items could not be fully written to the PDF (no room, or characters the font lacks)`,
      `⚠️ ${count} 件の項目を PDF に書き切れませんでした (スペース不足、またはフォントにない文字)`,
    ),
};

/** The writer's own error texts (one language, as the log shows them). */
export const writerErrors = {
  encoding: (error: string) => `PDF 인코딩 실패: ${error}. 폰트 호환성 문제일 수 있음.`,
  fontStatus: (status: number | string) => `폰트 다운로드 실패 (${status})`,
  otf: "OTF format rejected",
  noFontUrl: "모든 폰트 URL 실패",
  encrypted: "암호화된 PDF에는 번역문을 넣을 수 없습니다 (encrypted PDF)",
};
