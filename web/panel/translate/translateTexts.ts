// Every text of the translate tab, its runs, the partial re-translation and the work notice, in the
// interface language (Korean, English, Japanese).
import { localize, type LangCode } from "../../shell/i18n";

/** The labels of the three target languages, the same whatever the interface language. */
export const LANG_LABELS: Readonly<Record<LangCode, string>> = { KO: "한국어", EN: "English", JP: "日本語" };

export function langLabel(code: string): string {
  return (LANG_LABELS as Record<string, string>)[code] ?? code;
}

export function runTexts(uiLang: string) {
  const tx = (ko: string, en: string, jp: string) => localize(uiLang, ko, en, jp);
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
    partialFailedTail: (failed: number) => tx(`, ${failed}개 실패`, `, ${failed} failed`, `, ${failed} 失敗`),
  };
}

export type RunTexts = ReturnType<typeof runTexts>;

/** Seconds with one decimal, halves upwards. */
export function secondsText(ms: number): string {
  return (Math.floor(ms / 100 + 0.5) / 10).toFixed(1);
}

export function noticeTexts(uiLang: string) {
  const tx = (ko: string, en: string, jp: string) => localize(uiLang, ko, en, jp);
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
