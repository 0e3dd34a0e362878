// What happens to files dropped on the work panel or chosen through its input: live mode is left
// first, loaded files are replaced only when the user agrees, a zip or several files go to the
// document model as a batch, one PDF or image is opened here. Progress and errors are log lines.
import type { TxFunction } from "../../shell/i18n";
import type { PanelMode } from "../panelSlice";
import { errorText } from "../../shell/errorText";

export type { PanelMode };

/** What the upload needs of the panel, the document model and live mode. */
export interface UploadDeps<Doc = unknown> {
  tx: TxFunction;
  mode: PanelMode;
  /** `translating` or the panel's `busy`. */
  isBusy(): boolean;
  /** Files are loaded already. */
  hasFiles(): boolean;
  isScanOn(): boolean;
  /** Leaves live mode after asking; true when the upload may go on. */
  ensureScanOffForUpload(): Promise<boolean>;
  confirmAction(message: string, options: { title: string; confirmLabel: string; cancelLabel: string }): Promise<boolean>;
  onClear(): void;
  onFilesLoaded(files: File[]): Promise<void> | void;
  onImageLoaded(dataUrl: string, width: number, height: number, name: string): void;
  onPdfLoaded(doc: Doc, name: string, bytes: Uint8Array): void;
  openPdf(bytes: Uint8Array): Promise<Doc & { numPages: number }>;
  readAsDataUrl(file: File): Promise<string>;
  decodeImageSize(dataUrl: string): Promise<{ width: number; height: number }>;
  /** Appends a system entry to the message log. */
  log(text: string): void;
  /** Remembers the name of the single file just opened. */
  setFileName(name: string): void;
}

export const FILE_ACCEPT = "application/pdf,image/png,image/jpeg,image/jpg,image/webp,.zip";

export const uploadTexts = {
  busyClick: (tx: TxFunction) =>
    tx("⏳ 처리 중 — 완료 후 파일 변경 가능", "⏳ Working — file can be changed when finished", "⏳ 処理中 — 完了後にファイル変更可能"),
  busyFile: (tx: TxFunction) =>
    tx("⏳ 처리 중 — 완료 후 파일 변경 가능", "⏳ Working — file can be changed after this finishes", "⏳ 処理中 — 完了後にファイル変更可能"),
  replaceText: (tx: TxFunction) =>
    tx(
      "기존 파일이 모두 삭제되고 새 파일로 교체됩니다.\n계속하시겠습니까?",
      "All current files will be deleted and replaced.\nContinue?",
      "既存ファイルはすべて削除され、新しいファイルに置き換えられます。\n続行しますか？",
    ),
  replaceTitle: (tx: TxFunction) => tx("파일 교체 확인", "Confirm replacement", "ファイル置換の確認"),
  replaceConfirm: (tx: TxFunction) => tx("교체", "Replace", "置換"),
  replaceCancel: (tx: TxFunction) => tx("취소", "Cancel", "キャンセル"),
  oneFileOnly: (tx: TxFunction) =>
    tx(
      "⚠️ 검색/추론 모드는 한 장만 지원 — 첫 파일만 등록됨",
      "⚠️ Search/reason mode supports only one page — only first file registered",
      "⚠️ 検索/推論モードは 1 枚のみ対応 — 最初のファイルのみ登録",
    ),
  pdfLoading: (tx: TxFunction, name: string, kb: number) =>
    tx(`📄 ${name} (${kb} KB) PDF 로딩...`, `📄 ${name} (${kb} KB) loading PDF...`, `📄 ${name} (${kb} KB) PDF を読込中…`),
  pdfLoaded: (tx: TxFunction, pages: number) =>
    tx(`✅ PDF 로드: ${pages}페이지`, `✅ PDF loaded: ${pages} pages`, `✅ PDF 読込完了: ${pages} ページ`),
  pdfFailed: (tx: TxFunction, error: string) =>
    tx(`❌ PDF 로드 실패: ${error}`, `❌ PDF load failed: ${error}`, `❌ PDF 読込失敗: ${error}`),
  imageFailed: (tx: TxFunction, name: string) =>
    tx(`❌ 이미지 로드 실패: ${name}`, `❌ Image load failed: ${name}`, `❌ 画像読込失敗: ${name}`),
  unsupported: (tx: TxFunction) => tx("지원 형식: PDF, PNG, JPG, WebP", "Supported: PDF, PNG, JPG, WebP", "対応形式: PDF, PNG, JPG, WebP"),
  prompt: (tx: TxFunction) => tx("파일 선택 / 드래그&드롭", "Choose file / drag & drop", "ファイル選択 / ドラッグ&ドロップ"),
  pdfLine: (tx: TxFunction, total: number, current: number) =>
    tx(`${total}p · 현재 ${current}`, `${total}p · current ${current}`, `${total}p · 現在 ${current}`),
  clearAll: (tx: TxFunction) => tx("전체 초기화", "Clear all", "全て初期化"),
};

/** Size in whole kilobytes, as the log line shows it. */
export function sizeKb(bytes: number): number {
  return Math.round(bytes / 1024);
}

function lastExtension(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}

export function isZipFile(file: { name: string; type: string }): boolean {
  return file.type === "application/zip" || file.type === "application/x-zip-compressed" || lastExtension(file.name) === "zip";
}

export function isPdfFile(file: { name: string; type: string }): boolean {
  return file.type === "application/pdf" || file.name.toLowerCase().endsWith(".pdf");
}


/** Opens one PDF or image (`handleFile`). */
export async function handleFile<Doc>(file: File, deps: UploadDeps<Doc>): Promise<void> {
  const { tx } = deps;
  if (deps.isBusy()) {
    deps.log(uploadTexts.busyFile(tx));
    return;
  }
  // Asked here only while live mode is still on, so one upload asks at most once.
  if (deps.isScanOn() && !(await deps.ensureScanOffForUpload())) return;
  deps.setFileName(file.name);
  const kb = sizeKb(file.size);
  if (isPdfFile(file)) {
    deps.log(uploadTexts.pdfLoading(tx, file.name, kb));
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const kept = bytes.slice();
      const doc = await deps.openPdf(bytes);
      deps.onPdfLoaded(doc, file.name, kept);
      deps.log(uploadTexts.pdfLoaded(tx, doc.numPages));
    } catch (e) {
      deps.log(uploadTexts.pdfFailed(tx, errorText(e)));
    }
    return;
  }
  if (!file.type.startsWith("image/")) {
    deps.log(uploadTexts.unsupported(tx));
    return;
  }
  deps.log(`🖼 ${file.name} (${kb} KB)`);
  let dataUrl: string;
  let size: { width: number; height: number };
  try {
    dataUrl = await deps.readAsDataUrl(file);
    size = await deps.decodeImageSize(dataUrl);
  } catch {
    // Nothing is loaded; the log says which file, as for a PDF that does not open.
    deps.log(uploadTexts.imageFailed(tx, file.name));
    return;
  }
  deps.onImageLoaded(dataUrl, size.width, size.height, file.name);
  deps.log(`✅ ${size.width}x${size.height}`);
}

/** A drop on the area or a choice through the input. */
export async function handleUpload<Doc>(files: readonly File[], deps: UploadDeps<Doc>): Promise<void> {
  const { tx } = deps;
  if (files.length === 0) return;
  if (!(await deps.ensureScanOffForUpload())) return;
  if (deps.hasFiles()) {
    const replace = await deps.confirmAction(uploadTexts.replaceText(tx), {
      title: uploadTexts.replaceTitle(tx),
      confirmLabel: uploadTexts.replaceConfirm(tx),
      cancelLabel: uploadTexts.replaceCancel(tx),
    });
    if (!replace) return;
    deps.onClear();
  }
  const [first] = files;
  if (first === undefined) return;
  if (files.length === 1 && isZipFile(first)) {
    await deps.onFilesLoaded([first]);
    return;
  }
  if (files.length > 1 && deps.mode !== "translate") {
    deps.log(uploadTexts.oneFileOnly(tx));
    await handleFile(first, deps);
    return;
  }
  if (files.length === 1) {
    await handleFile(first, deps);
    return;
  }
  await deps.onFilesLoaded([...files]);
}
