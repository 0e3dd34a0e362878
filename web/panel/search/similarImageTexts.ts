// The texts of the similar-image action and the entry it writes. No React, no DOM.
import { localize, type LangCode } from "../../shell/i18n";
import type { Citation, SimilarImageResponse } from "../../shell/commands";

export function similarNoPageText(lang: LangCode): string {
  return localize(lang, "먼저 PDF/이미지를 업로드하세요", "Upload a PDF/image first", "まず PDF/画像をアップロードしてください");
}

export function similarQuestionText(lang: LangCode, keyword: string): string {
  if (keyword === "") return localize(lang, "[비슷한 이미지 찾기]", "[Find similar images]", "[類似画像を検索]");
  return localize(lang, `[비슷한 이미지] ${keyword}`, `[Similar image] ${keyword}`, `[類似画像] ${keyword}`);
}

export function similarPendingText(lang: LangCode): string {
  return localize(lang, "이미지 업로드 + Google Lens 검색 중…", "Uploading image + searching Google Lens...", "画像アップロード + Google Lens 検索中…");
}

/** The content of the answer entry: the lines that apply, joined by line breaks, then the footer. */
export function similarContent(lang: LangCode, answer: SimilarImageResponse, keyword: string, seconds: string): string {
  const n = answer.matches.length;
  const lines: string[] = [];
  if (n > 0) {
    const kw = keyword === "" ? "" : localize(lang, ` (키워드: "${keyword}")`, ` (keyword: "${keyword}")`, ` (キーワード: "${keyword}")`);
    lines.push(
      localize(
        lang,
        `🔍 Cloud Vision Web Detection으로 비슷한 이미지 ${n}개를 찾았습니다.`,
        `🔍 Cloud Vision Web Detection found ${n} similar images.`,
        `🔍 Cloud Vision Web Detection で類似画像を ${n} 件見つけました。`,
      ) + kw,
    );
  } else {
    lines.push(
      localize(
        lang,
        "검색 결과가 없습니다. 다른 영역을 선택하거나 키워드를 추가해보세요.",
        "No results. Try a different region or add a keyword.",
        "結果がありません。別のエリアを選ぶか、キーワードを追加してください。",
      ),
    );
  }
  if (answer.labels) lines.push(localize(lang, `📌 **Google 추측**: ${answer.labels}`, `📌 **Google guess**: ${answer.labels}`, `📌 **Google 推測**: ${answer.labels}`));
  if (answer.entities) {
    const e = answer.entities;
    lines.push(localize(lang, `🏷️ **감지된 엔티티**: ${e}`, `🏷️ **Detected entities**: ${e}`, `🏷️ **検出されたエンティティ**: ${e}`));
  }
  const f = answer.full_matching_count ?? 0;
  const p = answer.partial_matching_count ?? 0;
  if (f !== 0 || p !== 0) lines.push(localize(lang, `🔗 완전 일치 ${f}개 · 부분 일치 ${p}개`, `🔗 ${f} full matches · ${p} partial matches`, `🔗 完全一致 ${f} 件 · 部分一致 ${p} 件`));
  lines.push(localize(lang, `*${seconds}초 · ${n}개 결과*`, `*${seconds}s · ${n} results*`, `*${seconds}秒 · ${n} 件の結果*`));
  return lines.join("\n");
}

/** The matches as the entry's sources. */
export function similarCitations(answer: SimilarImageResponse): Citation[] {
  return answer.matches.map((m) => ({ url: m.link, title: m.title || m.source, cited_text: m.source }));
}
