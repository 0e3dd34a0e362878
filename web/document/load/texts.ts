import type { TxFunction as Tx } from "../../shell/i18n";

export const uploadTexts = {
  refusalTitle: (tx: Tx) => tx("업로드 불가", "Upload not allowed", "アップロード不可"),
  ok: (tx: Tx) => tx("확인", "OK", "OK"),
  cancel: (tx: Tx) => tx("취소", "Cancel", "キャンセル"),
  severalZips: (tx: Tx) =>
    tx(
      "압축 파일(zip)은 한 번에 하나만 올릴 수 있습니다.",
      "Only one zip can be uploaded at a time.",
      "圧縮ファイル (zip) は一度に 1 つだけアップロードできます。",
    ),
  zipWithOthers: (tx: Tx) =>
    tx(
      "압축 파일(zip)은 다른 파일과 함께 올릴 수 없습니다.\nzip은 단독으로만 업로드하세요.",
      "A zip cannot be uploaded together with other files.\nUpload the zip on its own.",
      "圧縮ファイル (zip) は他のファイルと一緒にアップロードできません。\nzip は単独でアップロードしてください。",
    ),
  pdfWithImages: (tx: Tx) =>
    tx(
      "PDF와 이미지(jpg/png 등)를 동시에 올릴 수 없습니다.\n같은 종류 파일끼리만 올려주세요.",
      "PDFs and images (jpg/png) cannot be uploaded together.\nUpload files of the same type only.",
      "PDF と画像 (jpg/png など) は同時にアップロードできません。\n同じ種類のファイルのみアップロードしてください。",
    ),
  imageGroupName: (tx: Tx, n: number) => tx(`${n}장 이미지`, `${n} images`, `${n} 枚の画像`),
  zipImageGroupName: (tx: Tx, zip: string, n: number) =>
    tx(`${zip} (${n}장)`, `${zip} (${n} pages)`, `${zip} (${n} 枚)`),
  kindChoiceTitle: (tx: Tx) => tx("zip 안 종류 선택", "Choose file kind in zip", "zip 内の種類を選択"),
  kindChoiceText: (tx: Tx, zip: string, p: number, m: number) =>
    tx(
      `${zip}: PDF ${p}개 + 이미지 ${m}개가 섞여 있습니다.\n한 번에 한 종류만 처리할 수 있습니다. 어느 쪽을 가져올까요?`,
      `${zip}: ${p} PDFs + ${m} images mixed.\nOnly one type can be processed at once. Which to import?`,
      `${zip}: PDF ${p} 個 + 画像 ${m} 個が混在しています。\n一度に 1 種類のみ処理できます。どちらを取り込みますか？`,
    ),
  pdfsOnly: (tx: Tx, p: number) => tx(`PDF만 (${p}개)`, `PDFs only (${p})`, `PDF のみ (${p} 個)`),
  imagesOnly: (tx: Tx, m: number) => tx(`이미지만 (${m}개)`, `Images only (${m})`, `画像のみ (${m} 個)`),
  cancelled: (tx: Tx, zip: string) =>
    tx(`${zip} (사용자 취소)`, `${zip} (user cancelled)`, `${zip} (ユーザーキャンセル)`),
  zipConfirmTitle: (tx: Tx) => tx("zip 파일 처리", "Process zip file", "zip ファイル処理"),
  zipConfirmText: (tx: Tx, zip: string, n: number, isPdf: boolean) => {
    const kind = isPdf ? "PDF" : tx("이미지", "image", "画像");
    return tx(
      `${zip}: ${n}개 ${kind} 파일 (예상 ${n}+ 페이지).\n큰 토큰량이 발생할 수 있습니다 (번역 비용은 페이지 단위로 동일).\n진행하시겠습니까?`,
      `${zip}: ${n} ${kind} files (~${n}+ pages).\nLarge token usage possible (per-page translation cost is identical).\nProceed?`,
      `${zip}: ${n} 個の ${kind} ファイル (推定 ${n}+ ページ)。\n大量のトークンが発生する可能性があります (翻訳コストはページ単位で同じ)。\n続行しますか？`,
    );
  },
  proceed: (tx: Tx) => tx("진행", "Proceed", "進む"),
  errorTitle: (tx: Tx) => tx("파일 오류", "File error", "ファイルエラー"),
};

const CANCELLATION_ENDINGS = ["(사용자 취소)", "(user cancelled)", "(ユーザーキャンセル)"];

export function isUserCancellation(entry: string): boolean {
  return CANCELLATION_ENDINGS.some((ending) => entry.endsWith(ending));
}

const NAMES_SHOWN = 8;

/**
 * The text of the file-error notice, or null when nothing is left to show once the user's own
 * cancellations are left out.
 */
export function fileErrorNotice(tx: Tx, entries: readonly string[]): string | null {
  const shown = entries.filter((entry) => !isUserCancellation(entry));
  if (shown.length === 0) return null;
  const list = shown
    .slice(0, NAMES_SHOWN)
    .map((name) => `• ${name}`)
    .join("\n");
  const k = shown.length - NAMES_SHOWN;
  const more = k > 0 ? tx(`\n…외 ${k}개`, `\n…and ${k} more`, `\n…他 ${k} 件`) : "";
  return (
    tx(
      "다음 파일을 열 수 없습니다 (손상되었거나 지원하지 않는 형식):\n",
      "Could not open these files (corrupt or unsupported):\n",
      "次のファイルを開けません (破損または非対応形式):\n",
    ) +
    list +
    more
  );
}
