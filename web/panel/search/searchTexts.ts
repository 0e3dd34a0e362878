// The search mode's texts in the three UI languages and the search kind's storage. No React, no DOM.
import { localize, type LangCode } from "../../shell/i18n";
import type { SearchSubType } from "../log/displayedMessages";
import { readStored, writeStored, type KeyValueStorage } from "../../shell/pageStorage";

export type { SearchSubType };

export interface SearchSubTypeInfo {
  id: SearchSubType;
  label: readonly [string, string, string];
  description: readonly [string, string, string];
  tier: "flash" | "opus";
}

export const SEARCH_SUBTYPES: readonly SearchSubTypeInfo[] = [
  {
    id: "normal",
    label: ["일반 검색", "Normal Search", "通常検索"],
    description: ["빠른 답변 · 단순 Q&A · 가격 ↓", "Fast answer · simple Q&A · cheap", "素早い回答 · シンプルな Q&A · 安価"],
    tier: "flash",
  },
  {
    id: "advanced",
    label: ["심화 검색", "Deep Search", "深層検索"],
    description: [
      "어려운 정보 발굴 · 1차 자료 · 시간 더 걸림",
      "Deep dive into hard-to-find sources · slower",
      "入手困難な情報の発掘 · 一次資料 · 時間がかかる",
    ],
    tier: "opus",
  },
];

export const SEARCH_SUBTYPE_KEY = "qorvel_search_subtype";

/** The stored search kind: "advanced" (or the older "reason") gives the advanced kind, anything else normal. */
export function readSearchSubType(storage: KeyValueStorage | undefined): SearchSubType {
  const stored = readStored(storage, SEARCH_SUBTYPE_KEY);
  return stored === "advanced" || stored === "reason" ? "advanced" : "normal";
}

export function storeSearchSubType(storage: KeyValueStorage | undefined, subType: SearchSubType): void {
  writeStored(storage, SEARCH_SUBTYPE_KEY, subType);
}

export function tierOf(subType: SearchSubType): "flash" | "opus" {
  return subType === "advanced" ? "opus" : "flash";
}

type Triple = readonly [string, string, string];

/** The count of marked regions: "3개", "1 region" / "3 regions", "3 個". */
export function regionCountText(lang: LangCode, n: number): string {
  if (lang === "EN") return n === 1 ? "1 region" : `${n} regions`;
  if (lang === "JP") return `${n} 個`;
  return `${n}개`;
}

/** Elapsed milliseconds as seconds with exactly one decimal. */
export function secondsOneDecimal(ms: number): string {
  return (ms / 1000).toFixed(1);
}

/** The footer of an answer: "*{e}초 · 웹 검색 {n}회*", the searches left out when there were none. */
export function searchFooter(lang: LangCode, seconds: string, searches: number): string {
  const unit = localize(lang, "초", "s", "秒");
  const tail =
    searches > 0
      ? localize(lang, ` · 웹 검색 ${searches}회`, ` · ${searches} web searches`, ` · ウェブ検索 ${searches} 回`)
      : "";
  return `*${seconds}${unit}${tail}*`;
}

export const SEARCH_TEXTS = {
  heading: ["검색 종류", "Search type", "検索タイプ"],
  regions: ["강조 영역", "Highlighted regions", "強調エリア"],
  hint: [
    "강조 영역 혹은 질문. 필요시 AI 모델이 웹 검색.",
    "Highlight a region or ask a question. AI will search the web if needed.",
    "強調エリアまたは質問。必要に応じて AI がウェブ検索。",
  ],
  clearRegions: ["강조 영역 모두 지우기", "Clear all regions", "強調エリアをすべて削除"],
  placeholderAdvanced: [
    "어려운 정보·1차 자료 찾기 (시간 더 걸림)...",
    "Hard-to-find sources, primary materials (slower)...",
    "入手困難な情報・一次資料の検索 (時間がかかる)…",
  ],
  placeholderNormal: [
    "강조 영역 + 질문 (필요시 웹 검색)...",
    "Highlighted area + question (web search if needed)...",
    "強調エリア + 質問 (必要に応じてウェブ検索)…",
  ],
  cancel: ["작업 취소", "Cancel task", "作業キャンセル"],
  send: ["전송 (Enter)", "Send (Enter)", "送信 (Enter)"],
  noPage: [
    "먼저 PDF/이미지를 업로드하거나 캡처하세요",
    "Upload or capture a PDF/image first",
    "まず PDF/画像をアップロードまたはキャプチャしてください",
  ],
  pendingDeep: ["심화 검색 중입니다… (시간 더 걸림)", "Deep search in progress… (slower)", "深層検索中… (時間がかかります)"],
  pendingFast: ["AI가 빠르게 분석 중입니다…", "AI is analyzing quickly...", "AI が高速で分析中…"],
  emptySearch: ["검색 종류 선택 + 강조 영역 + 질문", "Pick search type + highlight region + ask", "検索タイプ選択 + 強調エリア + 質問"],
  emptyTranslate: [
    "파일 업로드 후 번역 옵션 선택",
    "Upload file, then choose translation options",
    "ファイルをアップロードして翻訳オプションを選択",
  ],
} as const satisfies Record<string, Triple>;

export function searchText(lang: LangCode, key: keyof typeof SEARCH_TEXTS): string {
  const [ko, en, jp] = SEARCH_TEXTS[key];
  return localize(lang, ko, en, jp);
}
