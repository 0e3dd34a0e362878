// The texts of the translated-PDF buttons, their log lines and the preview dialog, in the
// interface language (Korean, English, Japanese).
import { txFor } from "../../shell/i18n";

export function exportButtonTexts(uiLang: string) {
  const tx = txFor(uiLang);
  return {
    preview: tx("결과 미리보기", "Preview result", "結果プレビュー"),
    previewTip: tx(
      "다운로드 전 결과를 PDF 뷰어처럼 미리보기",
      "Preview the result in a PDF viewer before downloading",
      "ダウンロード前に結果を PDF ビューアでプレビュー",
    ),
    download: tx("다운로드", "Download", "ダウンロード"),
    downloadTip: tx(
      "원본 PDF에 번역문을 박아 새 PDF로 다운로드 (모든 페이지 일괄)",
      "Embed translation into original PDF and download (all pages)",
      "原本 PDF に翻訳を埋め込み新 PDF としてダウンロード (全ページ一括)",
    ),
    working: tx("생성 중…", "Generating…", "生成中…"),
  };
}

export function exportLogTexts(uiLang: string) {
  const tx = txFor(uiLang);
  return {
    exportStart: tx(
      "📥 번역본 PDF 생성 중... (폰트 다운로드 포함, 첫 실행 시 5~15초)",
      "📥 Generating translated PDF... (incl. font download, 5–15s on first run)",
      "📥 翻訳PDF生成中… (フォントDL含め、初回は 5〜15 秒)",
    ),
    exportDone: (items: number, pages: number) =>
      tx(`✅ ${items}개 항목, ${pages}페이지 export 완료`, `✅ Exported ${items} items across ${pages} pages`, `✅ ${items} 件、${pages} ページのエクスポート完了`),
    exportFailed: (error: string) => tx(`❌ PDF export 실패: ${error}`, `❌ PDF export failed: ${error}`, `❌ PDF エクスポート失敗: ${error}`),
    previewShown: tx("미리보기를 표시합니다", "Preview displayed", "プレビューを表示します"),
    previewFailed: (error: string) => tx(`❌ 미리보기 실패: ${error}`, `❌ Preview failed: ${error}`, `❌ プレビュー失敗: ${error}`),
    downloadFailed: (fileName: string, error: string) =>
      tx(`❌ 다운로드 실패: ${fileName} — ${error}`, `❌ Download failed: ${fileName} — ${error}`, `❌ ダウンロード失敗: ${fileName} — ${error}`),
  };
}

export function previewTexts(uiLang: string) {
  const tx = txFor(uiLang);
  return {
    title: tx("번역본 미리보기", "Translation preview", "翻訳プレビュー"),
    previous: tx("이전 페이지", "Previous page", "前のページ"),
    next: tx("다음 페이지", "Next page", "次のページ"),
    download: tx("다운로드", "Download", "ダウンロード"),
    downloadTip: tx("번역본 PDF 다운로드", "Download translated PDF", "翻訳済み PDF をダウンロード"),
    closeTip: tx("닫기 (ESC)", "Close (ESC)", "閉じる (ESC)"),
    waiting: tx("번역본 PDF 생성 + 렌더링 중...", "Generating + rendering translated PDF...", "翻訳済み PDF を生成・レンダリング中…"),
    morePages: (ready: number, count: number) =>
      tx(
        `다음 페이지 렌더링 중... (${ready}/${count})`,
        `Rendering next pages... (${ready}/${count})`,
        `次のページレンダリング中… (${ready}/${count})`,
      ),
    pageLabel: (i: number) => tx(`페이지 ${i}`, `Page ${i}`, `ページ ${i}`),
    failure: (error: string) => tx(`❌ 미리보기 실패: ${error}`, `❌ Preview failed: ${error}`, `❌ プレビュー失敗: ${error}`),
  };
}
