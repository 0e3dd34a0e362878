// The texts of live mode, the capture buttons, the boxes toggle and the overlay's hint, each as a
// Korean, English and Japanese triple for `tx` / `localize`.
import type { TxFunction } from "../shell/i18n";

export type Triple = readonly [ko: string, en: string, jp: string];

/** The triple's text in the current language. */
export function say(tx: TxFunction, triple: Triple): string {
  return tx(triple[0], triple[1], triple[2]);
}

export const liveButtonTexts = {
  labelOff: ["실시간 모드", "Live mode", "ライブモード"],
  labelOn: ["실시간 종료", "Stop live", "ライブ終了"],
  tipOff: [
    "앱을 투명창으로 전환해 다른 프로그램 위에 겹쳐 사용",
    "Make app transparent and overlay other programs",
    "アプリを透明にして他のプログラム上に重ねて使用",
  ],
  tipOn: ["실시간 모드 종료 — 일반 모드로 복귀", "End live mode — back to normal", "ライブモード終了 — 通常モードに戻る"],
  busy: ["⏳ 처리 중 — 완료 후 토글 가능", "⏳ Working — toggle when finished", "⏳ 処理中 — 完了後に切替可能"],
  confirmTitle: ["파일 초기화", "Clear files", "ファイル初期化"],
  confirmMessage: [
    "실시간 모드에 진입하면 현재 올린 파일이 모두 삭제됩니다.\n계속하시겠습니까?",
    "Entering live mode will delete all uploaded files.\nContinue?",
    "ライブモードに入ると、現在のファイルはすべて削除されます。\n続行しますか？",
  ],
  confirm: ["진행", "Proceed", "進む"],
  cancel: ["취소", "Cancel", "キャンセル"],
  turnedOn: [
    "🔴 실시간 모드 ON — 앱이 투명창으로 전환됩니다",
    "🔴 Live mode ON — app becomes transparent",
    "🔴 ライブモード ON — アプリが透明ウィンドウに切替",
  ],
  turnedOff: ["⚫ 실시간 모드 OFF — 일반 모드로 복귀", "⚫ Live mode OFF — back to normal mode", "⚫ ライブモード OFF — 通常モードに戻る"],
} as const satisfies Record<string, Triple>;

export const uploadGuardTexts = {
  message: [
    "실시간 모드가 켜져 있습니다. 종료하고 파일을 업로드할까요?",
    "Live mode is on. Exit live mode and upload?",
    "ライブモードが ON です。終了してファイルをアップロードしますか？",
  ],
  title: ["실시간 모드 종료", "Exit live mode", "ライブモード終了"],
  confirm: ["종료하고 업로드", "Exit & upload", "終了してアップロード"],
  cancel: ["취소", "Cancel", "キャンセル"],
} as const satisfies Record<string, Triple>;

export const captureButtonTexts = {
  label: ["화면 캡처", "Capture screen", "画面キャプチャ"],
  tip: [
    "전체 화면(모니터) 캡처 → 뷰어에 자동 로드",
    "Full screen (monitor) capture → auto-load in viewer",
    "全画面 (モニター) キャプチャ → ビューアに自動読込",
  ],
  busy: ["⏳ 처리 중 — 완료 후 캡처 가능", "⏳ Working — capture when finished", "⏳ 処理中 — 完了後にキャプチャ可能"],
  start: ["📸 화면 캡처 중...", "📸 Capturing screen...", "📸 画面キャプチャ中…"],
  done: ["✅ 캡처 완료 — 설정된 경로에 저장됨", "✅ Captured — saved to configured path", "✅ キャプチャ完了 — 設定パスに保存"],
} as const satisfies Record<string, Triple>;

export const boxesToggleTexts = {
  labelHidden: ["박스 숨김", "Boxes hidden", "ボックス非表示"],
  labelShown: ["박스 보임", "Boxes shown", "ボックス表示"],
  tipHidden: [
    "박스를 다시 보이게 (뒤 화면 위에 번역 표시)",
    "Show boxes again (translation over background)",
    "ボックスを再表示 (背景上に翻訳)",
  ],
  tipShown: ["박스를 잠깐 숨기기 (뒤 화면 확인)", "Hide boxes briefly (peek at background)", "ボックスを一時的に隠す (背景を確認)"],
} as const satisfies Record<string, Triple>;

export const captureTranslateTexts = {
  start: ["번역 시작...", "Translating...", "翻訳開始…"] as Triple,
  failed: (error: string): Triple => [`❌ 번역 실패: ${error}`, `❌ Translate failed: ${error}`, `❌ 翻訳失敗: ${error}`],
};

export const captureErrorTexts = {
  imageLoad: ["이미지 로드 실패", "Image load failed", "画像の読み込み失敗"],
  noViewer: ["뷰어를 찾을 수 없습니다", "Viewer not found", "ビューアが見つかりません"],
} as const satisfies Record<string, Triple>;

export const overlayHintTexts = {
  first: ["🎯 도킹 모드 활성", "🎯 Docking mode active", "🎯 ドッキングモード有効"],
  second: [
    "메인 윈도우를 이동하면 이 영역이 따라옵니다",
    "Move the main window and this area follows",
    "メインウィンドウを動かすとこのエリアが追従します",
  ],
} as const satisfies Record<string, Triple>;
