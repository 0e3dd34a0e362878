// Every text of the translate tab, its runs, the partial re-translation and the work notice, in the
// interface language (Korean, English, Japanese).
import { txFor } from "../../shell/i18n";

import { LANG_LABELS } from "../../document/pdf/roadTexts";

export { LANG_LABELS };

export function langLabel(code: string): string {
  return (LANG_LABELS as Record<string, string>)[code] ?? code;
}

export function runTexts(uiLang: string) {
  const tx = txFor(uiLang);
  return {
    busy: tx("⏳ 이미 처리 중 — 완료 후 다시 시도", "⏳ Already processing — please retry after it finishes", "⏳ 既に処理中 — 完了後に再試行"),
    nothingLoaded: tx("먼저 PDF/이미지를 업로드하세요", "Upload a PDF/image first", "まず PDF/画像をアップロードしてください"),
    noOption: tx("옵션을 1개 이상 선택하세요", "Select at least one option", "オプションを 1 つ以上選択してください"),
    pageHasItems: tx("⚡ 이미 처리된 페이지 (다시 하려면 초기화)", "⚡ Page already processed (clear to redo)", "⚡ 既に処理済みのページ (やり直すには初期化)"),
    boxesStart: tx("📦 글씨상자 추출 시작", "📦 Extracting text boxes...", "📦 テキストボックス抽出開始"),
    labelBoxes: tx("🌐 박스+번역", "🌐 Boxes + translation", "🌐 ボックス+翻訳"),
    labelExtract: tx("📝 추출+번역", "📝 Extract + translation", "📝 抽出+翻訳"),
    translationStart: (label: string, language: string) =>
      tx(`${label} 시작 (${language})`, `${label} starting (${language})`, `${label} 開始 (${language})`),
    sliced: (n: number) =>
      tx(`📐 큰 이미지 — ${n}개 슬라이스로 분할 처리`, `📐 Large image — splitting into ${n} slices`, `📐 大きな画像 — ${n} 個のスライスに分割処理`),
    slice: (i: number, n: number, y: number) =>
      tx(`  · 슬라이스 ${i}/${n} (y=${y})`, `  · Slice ${i}/${n} (y=${y})`, `  · スライス ${i}/${n} (y=${y})`),
    warning: (w: string) => tx(`⚠️ ${w} — 원문 그대로 표시됨`, `⚠️ ${w} — showing original text`, `⚠️ ${w} — 原文をそのまま表示`),
    boxesResult: (seconds: string, n: number) => `✅ ${seconds}s · ${n} boxes`,
    translationResult: (seconds: string, n: number, tag: string) => `✅ ${seconds}s · ${n} entries${tag}`,
    error: (text: string) => `❌ ${text}`,
    cancelled: tx("취소됨 — 백엔드 응답은 무시됩니다", "Cancelled — backend response will be ignored", "キャンセルしました — バックエンド応答は無視されます"),

    rangeError: tx("페이지 범위 오류 (시작 > 끝)", "Invalid page range (from > to)", "ページ範囲エラー (開始 > 終了)"),
    batchStart: (from: number, to: number, total: number) =>
      tx(
        `🔁 일괄 번역 시작 — 페이지 ${from}~${to} (총 ${total}장)`,
        `🔁 Batch translation started — pages ${from}–${to} (${total} total)`,
        `🔁 一括翻訳開始 — ページ ${from}〜${to} (合計 ${total} 枚)`,
      ),
    batchPage: (k: number, total: number, p: number) =>
      tx(`📄 [${k}/${total}] 페이지 ${p} 번역 시작`, `📄 [${k}/${total}] Translating page ${p}`, `📄 [${k}/${total}] ページ ${p} 翻訳開始`),
    batchEnd: (count: number) =>
      tx(`✅ 일괄 번역 완료 — 총 ${count}장`, `✅ Batch translation done — ${count} pages`, `✅ 一括翻訳完了 — 合計 ${count} 枚`),
    batchConfirm: (from: number, to: number, count: number, minutes: number) =>
      tx(
        `페이지 ${from} ~ ${to} (총 ${count}장) 일괄 번역하시겠습니까?\n평균 1장당 5~10초, 총 ${minutes}분 정도 예상됩니다.`,
        `Batch translate pages ${from}–${to} (${count} pages)?\nApprox. 5–10s per page, ~${minutes} min total.`,
        `ページ ${from}〜${to} (合計 ${count} 枚) を一括翻訳しますか？\n1 枚あたり 5〜10 秒、合計 ${minutes} 分程度かかります。`,
      ),
    batchConfirmTitle: tx("일괄 번역", "Batch translation", "一括翻訳"),
    batchConfirmStart: tx("시작", "Start", "開始"),
    batchConfirmCancel: tx("취소", "Cancel", "キャンセル"),

    partialStart: (n: number) =>
      tx(`🔁 부분 재번역 시작 — ${n}개 영역`, `🔁 Partial retranslate — ${n} areas`, `🔁 部分再翻訳開始 — ${n} 個の領域`),
    partialNoArea: tx("선택된 영역이 없습니다", "No areas selected", "選択された領域がありません"),
    partialBusy: tx("현재 페이지가 없거나 다른 작업 중", "No current page or another task in progress", "現在のページがないか他の作業中"),
    partialImageFailed: tx("소스 이미지 로드 실패", "Source image load failed", "ソース画像読込失敗"),
    partialNoImageData: tx("이미지 데이터를 얻을 수 없습니다", "Could not obtain image data", "画像データを取得できません"),
    partialResult: (succeeded: number, n: number) =>
      tx(
        `✅ 영역 ${succeeded}개 재번역 → ${n}개 박스 추가`,
        `✅ Retranslated ${succeeded} area(s) → ${n} boxes added`,
        `✅ ${succeeded} 個の領域を再翻訳 → ${n} 個のボックスを追加`,
      ),
    partialNoneRetranslated: tx("❌ 재번역된 영역 없음", "❌ No area retranslated", "❌ 再翻訳された領域なし"),
    partialFailedTail: (failed: number) => tx(`, ${failed}개 실패`, `, ${failed} failed`, `, ${failed} 失敗`),
  };
}

export type RunTexts = ReturnType<typeof runTexts>;

/** Seconds with one decimal, halves upwards. */
export function secondsText(ms: number): string {
  return (Math.floor(ms / 100 + 0.5) / 10).toFixed(1);
}

export function noticeTexts(uiLang: string) {
  const tx = txFor(uiLang);
  return {
    title: tx("작업 중…", "Working…", "作業中…"),
    line1: tx("작업이 끝날 때까지 다른 동작은 불가능합니다.", "No other actions are possible while this finishes.", "作業が終わるまで他の操作はできません。"),
    line2: tx("모델 호출을 중단하려면 아래 버튼을 누르세요.", "Press the button below to cancel the model call.", "モデル呼び出しを中止するには下のボタンを押してください。"),
    cancel: tx("작업 취소", "Cancel task", "作業キャンセル"),
    elapsed: (s: number) => tx(`${s}초 경과`, `${s}s elapsed`, `${s} 秒経過`),
    tips: [
      tx("작업을 시작합니다…", "Starting the task…", "作業を開始します…"),
      tx("AI가 작업 중입니다. 잠시만 기다려주세요.", "AI is working. Please wait a moment.", "AI が作業中です。少々お待ちください。"),
      tx("평균 60초 정도 걸려요. 조금만 기다려주세요.", "Usually about 60 seconds. Please wait.", "平均 60 秒程度かかります。少々お待ちください。"),
      tx(
        "복잡한 작업이라 시간이 걸리네요. 최대 3분까지 소요될 수 있어요.",
        "Complex task — it may take up to 3 minutes.",
        "複雑な作業のため時間がかかります。最大 3 分かかる場合があります。",
      ),
      tx("거의 완료되어 갑니다. 조금만 더…", "Almost done. A bit more…", "もうすぐ完了です。あと少し…"),
      tx(
        "예상보다 오래 걸리고 있어요. 곧 결과 또는 오류가 표시됩니다.",
        "Taking longer than expected. Result or error will show soon.",
        "予想より時間がかかっています。間もなく結果またはエラーが表示されます。",
      ),
    ] as const,
  };
}

/** The thresholds at which the notice's tip changes, in seconds. */
const TIP_STEPS = [10, 30, 60, 120, 180] as const;

/** The notice's tip for `elapsedSec` seconds of work. */
export function workTipMessage(elapsedSec: number, uiLang: string): string {
  const step = TIP_STEPS.findIndex((limit) => elapsedSec < limit);
  const { tips } = noticeTexts(uiLang);
  return tips[step < 0 ? tips.length - 1 : step] as string;
}

export function tabTexts(uiLang: string) {
  const tx = txFor(uiLang);
  return {
    targetHeading: tx("이 언어로 번역", "Translate to", "この言語に翻訳"),
    targetHelp: [
      tx("번역 결과로 나올 언어예요.", "The language your translation will be in.", "翻訳結果として表示される言語です。"),
      tx(
        "예: 영어 문서를 한국어로 읽으려면 \"한국어\"를 선택.",
        "e.g. to read an English document in Korean, choose \"한국어\".",
        "例: 英語の文書を日本語で読むには \"日本語\" を選択。",
      ),
      tx("(보고 있는 원문이 아니라, 바꿔서 볼 언어)", "(Not the source — the language you want it changed to)", "(元の言語ではなく、変換したい言語)"),
    ].join("\n"),
    optionsHeading: tx("작업 옵션", "Options", "作業オプション"),
    makeBoxesTitle: tx("글씨상자 만들기", "Create text boxes", "テキストボックス作成"),
    makeBoxesLines: [
      tx("원본 글자 위치에 빈 박스 생성", "Empty boxes at original text positions", "元の文字位置に空ボックスを作成"),
      tx("사용자가 직접 입력 가능 · 저렴/빠름", "User can type directly · cheap/fast", "ユーザーが直接入力可能 · 安価/高速"),
    ],
    extractTitle: tx("대화 추출 및 번역", "Extract & translate dialogue", "セリフ抽出と翻訳"),
    extractLines: (language: string) => [
      tx(`원문 OCR + ${language} 번역`, `Original OCR + ${language} translation`, `原文 OCR + ${language} 翻訳`),
      tx(
        "추출결과 표시 · 더블클릭하여 박스에 적용",
        "Show extraction list · double-click to apply to box",
        "抽出結果を表示 · ダブルクリックでボックスに適用",
      ),
    ],
    pdfModeHeading: tx("PDF 처리 방식", "PDF processing mode", "PDF 処理方式"),
    textMode: tx("텍스트 레이어", "Text layer", "テキストレイヤー"),
    textModeSub: tx("텍스트 PDF · 빠름", "Text PDF · fast", "テキスト PDF · 高速"),
    textModeTip: tx(
      "PDF 텍스트 레이어를 직접 추출해 번역. 빠름. 만화/스캔 PDF에서는 결과가 없을 수 있음.",
      "Extract PDF text layer directly and translate. Fast. May not work on comic/scanned PDFs.",
      "PDF テキストレイヤーを直接抽出して翻訳。高速。漫画/スキャン PDF では結果がない場合あり。",
    ),
    imageMode: tx("이미지 변환", "Image conversion", "画像変換"),
    imageModeSub: tx("이미지 PDF · 정확", "Image PDF · accurate", "画像 PDF · 正確"),
    imageModeTip: tx(
      "PDF 페이지를 이미지로 변환 후 비전 분석 + 번역. 만화/스캔 PDF에 적합.",
      "Convert PDF pages to images, then vision analysis + translation. Suits comic/scanned PDFs.",
      "PDF ページを画像に変換してビジョン分析 + 翻訳。漫画/スキャン PDF に最適。",
    ),
    details: tx("상세", "Details", "詳細"),
    detailsText: tx(
      "텍스트보다 그림이 많은 이미지에 대해서 pdf 파일이 아닌 하나의 이미지 파일로 간주하며 스캔+글자 재작업하는 프로세스 입니다.",
      "For images with more graphics than text, this treats the page as a single image (not a PDF text page) and re-runs scan + text composition.",
      "テキストより図が多い画像については PDF ファイルではなく 1 つの画像ファイルとみなして、スキャン+文字再作成を行うプロセスです。",
    ),
    working: tx("처리 중...", "Processing...", "処理中…"),
    translate: tx("번역", "Translate", "翻訳"),
    extractAndTranslate: tx("텍스트 추출 + 번역", "Extract text + translate", "テキスト抽出 + 翻訳"),
    run: tx("실행", "Run", "実行"),
    pageSuffix: (i: number, n: number) => tx(`· 페이지 ${i}/${n}`, `· page ${i}/${n}`, `· ページ ${i}/${n}`),
    clear: tx("초기화", "Clear", "初期化"),
    clearTip: tx("모든 박스 삭제 (다시 추출하려면 먼저 초기화)", "Delete all boxes (clear first to re-extract)", "すべてのボックスを削除 (再抽出にはまず初期化)"),
    partial: tx("부분 재번역", "Partial retrans.", "部分再翻訳"),
    partialTip: tx(
      "영역을 드래그해서 그 부분만 다시 번역 (여러 영역 누적 가능)",
      "Drag areas to retranslate just those regions (multiple areas)",
      "領域をドラッグして部分的に再翻訳 (複数領域可)",
    ),
    rerun: `🔄 ${tx("다시 실행", "Re-run", "再実行")}`,
    rerunTip: tx(
      "현재 박스 삭제 후 다시 실행 (라이브 모드는 새 캡처)",
      "Delete boxes and re-run (live mode re-captures)",
      "現在のボックス削除して再実行 (ライブモードは再キャプチャ)",
    ),

    partialLine1: tx("번역할 영역을 마우스로 드래그해 표시하세요.", "Drag rectangles over areas to retranslate.", "再翻訳する領域をドラッグで選択してください。"),
    partialLine2: tx(
      "여러 영역을 추가할 수 있고, 사각형의 × 버튼으로 개별 제거.",
      "Add multiple areas; remove individual ones with the × button.",
      "複数領域追加可、× ボタンで個別削除。",
    ),
    partialCount: (n: number) => tx(`선택 영역: ${n}개`, `Areas: ${n}`, `領域: ${n}`),
    partialCancel: tx("취소", "Cancel", "キャンセル"),
    partialRun: (n: number) => tx(`실행 (${n})`, `Run (${n})`, `実行 (${n})`),

    batchHeading: tx("여러 페이지 번역", "Multi-page translation", "複数ページ翻訳"),
    batchCount: (n: number) => tx(`총 ${n}장`, `${n} pages`, `合計 ${n} 枚`),
    batchAll: tx("전체", "All", "全て"),
    batchAllTip: tx("전체 선택", "Select all", "全選択"),
    batchStart: (count: number) => tx(`${count}장 일괄 번역`, `Translate ${count} pages`, `${count} 枚 一括翻訳`),
    batchStartTip: tx(
      "선택한 페이지 범위를 순차로 번역. 진행 상황은 로그창에 표시됨.",
      "Translate selected page range sequentially. Progress in log panel.",
      "選択したページ範囲を順次翻訳。進捗はログに表示。",
    ),
  };
}
