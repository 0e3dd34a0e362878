import type { TxFunction as Tx } from "../../shell/i18n";

export const boxTexts = {
  emptyBox: (tx: Tx) => tx("(클릭하여 입력)", "(click to type)", "(クリックして入力)"),
  tooltip: (tx: Tx, extractOnly: boolean) =>
    extractOnly
      ? tx(
          "드래그: 이동 · 더블클릭: 텍스트 편집 · 클릭: 리스트 강조",
          "Drag: move · Dbl-click: edit · Click: highlight in list",
          "ドラッグ: 移動 · ダブルクリック: テキスト編集 · クリック: リスト強調",
        )
      : tx("드래그: 이동 · 더블클릭: 텍스트 편집", "Drag: move · Dbl-click: edit", "ドラッグ: 移動 · ダブルクリック: テキスト編集"),
  smallerFont: (tx: Tx) => tx("폰트 작게", "Smaller font", "フォント縮小"),
  largerFont: (tx: Tx) => tx("폰트 크게", "Larger font", "フォント拡大"),
  fontSize: (tx: Tx) => tx("현재 폰트 크기", "Current font size", "現在のフォントサイズ"),
  edit: (tx: Tx) => tx("텍스트 편집", "Edit text", "テキスト編集"),
  hide: (tx: Tx) => tx("박스 숨기기 (외곽선만)", "Hide box (outline only)", "ボックスを隠す (外枠のみ)"),
  remove: (tx: Tx) => tx("이 박스 삭제", "Delete this box", "このボックスを削除"),
  cornerHandle: (tx: Tx) => tx("가로세로 같이 조절", "Resize both axes", "縦横両方を調整"),
  topBottomHandle: (tx: Tx) => tx("세로만 조절", "Resize height only", "縦のみ調整"),
  sideHandle: (tx: Tx) => tx("가로만 조절", "Resize width only", "横のみ調整"),
};

export const listTexts = {
  heading: (tx: Tx) => tx("추출 결과", "Extraction results", "抽出結果"),
  hint: (tx: Tx) =>
    tx("Ctrl=다중 · Shift=범위 · 더블클릭=박스", "Ctrl=multi · Shift=range · dbl-click=box", "Ctrl=複数 · Shift=範囲 · ダブルクリック=ボックス"),
  boxRow: (tx: Tx) => tx("박스", "Box", "ボックス"),
  textRow: (tx: Tx) => tx("글씨", "Text", "文字"),
  linked: (tx: Tx) => tx("같이 조절", "Linked", "連動"),
  linkedTip: (tx: Tx) => tx("같이 조절 — 클릭하면 독립 조절", "Linked — click to unlink", "連動 — クリックで独立"),
  unlinked: (tx: Tx) => tx("독립 조절", "Independent", "独立"),
  unlinkedTip: (tx: Tx) => tx("독립 조절 — 클릭하면 같이 조절", "Independent — click to link", "独立 — クリックで連動"),
  selectAll: (tx: Tx) => tx("전체 선택", "Select all", "全選択"),
  selectAllTip: (tx: Tx, n: number) =>
    tx(`추출된 글씨 ${n}개 모두 선택/해제`, `Select/deselect all ${n} items`, `抽出 ${n} 件すべて選択/解除`),
  tools: (tx: Tx) => tx("도구", "Tools", "ツール"),
  boxTool: (tx: Tx) => tx("글씨상자 만들기", "Create text box", "テキストボックス作成"),
  boxToolTip: (tx: Tx) =>
    tx(
      "글씨상자 만들기 — 드래그로 새 박스 그리고 바로 글씨 입력",
      "Create text box — drag to add new box and type text",
      "テキストボックス作成 — ドラッグで新規ボックス追加 + 即入力",
    ),
  toolExit: (tx: Tx) => tx("도구 해제", "Exit tool", "ツール解除"),
  selected: (tx: Tx, n: number) => tx(`${n}개 선택`, `${n} selected`, `${n} 件選択`),
  fontDown: (tx: Tx) => tx("폰트 작게 (−1)", "Smaller font (−1)", "フォント縮小 (−1)"),
  fontUp: (tx: Tx) => tx("폰트 크게 (+1)", "Larger font (+1)", "フォント拡大 (+1)"),
  fontMixed: (tx: Tx) =>
    tx(
      "선택 항목의 폰트가 다름 — 입력 시 모두 적용",
      "Selected items have different fonts — input applies to all",
      "選択項目のフォントが異なる — 入力時に全てに適用",
    ),
  fontShared: (tx: Tx, size: number) => tx(`폰트 ${size}px`, `Font ${size}px`, `フォント ${size}px`),
  hideAll: (tx: Tx) => tx("선택 항목 모두 숨기기", "Hide all selected", "選択項目をすべて隠す"),
  showAll: (tx: Tx) => tx("선택 항목 모두 표시", "Show all selected", "選択項目をすべて表示"),
  boxDown: (tx: Tx) => tx("박스 크기 줄이기 (−1px)", "Shrink box (−1px)", "ボックス縮小 (−1px)"),
  boxUp: (tx: Tx) => tx("박스 크기 키우기 (+1px)", "Grow box (+1px)", "ボックス拡大 (+1px)"),
  widthMixed: (tx: Tx) =>
    tx(
      "선택 박스 크기가 다름 — 가로(px) 입력 시 모두 적용, 세로는 비율 유지",
      "Selected boxes have different sizes — entering width applies to all (height auto-scales)",
      "選択ボックスのサイズが異なる — 横(px)入力で全てに適用、縦は比率維持",
    ),
  widthShared: (tx: Tx, w: number) => tx(`가로 ${w}px (세로 비율 자동)`, `Width ${w}px (height auto-scales)`, `横 ${w}px (縦は自動比率)`),
  deleteAll: (tx: Tx) => tx("선택 항목 모두 삭제", "Delete all selected", "選択項目をすべて削除"),
  deselect: (tx: Tx) => tx("선택 해제 (ESC)", "Deselect (ESC)", "選択解除 (ESC)"),
  rowTip: (tx: Tx) =>
    tx(
      "클릭: 단일 · Ctrl+클릭: 다중 토글 · Shift+클릭: 범위 · 더블클릭: 박스 표시 토글",
      "Click: single · Ctrl+click: multi · Shift+click: range · dbl-click: toggle box",
      "クリック: 単一 · Ctrl+クリック: 複数切替 · Shift+クリック: 範囲 · ダブルクリック: ボックス表示切替",
    ),
  emptyItem: (tx: Tx) => tx("(빈 항목)", "(empty)", "(空)"),
  rowFontDown: (tx: Tx) => tx("폰트 작게", "Smaller font", "フォント縮小"),
  rowFontUp: (tx: Tx) => tx("폰트 크게", "Larger font", "フォント拡大"),
  eyeHide: (tx: Tx) => tx("화면에서 지우기 (리스트엔 남음)", "Hide from canvas (kept in list)", "キャンバスから消す (リストには残る)"),
  eyeShow: (tx: Tx) => tx("화면에 다시 보이기", "Show on canvas again", "キャンバスに再表示"),
};
