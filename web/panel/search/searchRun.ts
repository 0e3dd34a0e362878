// The search road of the work panel and its similar-image action. Everything the road needs of the
// page comes through a SearchHost, so the road reads the latest state at each step (never a value
// a component saw when it was drawn) and tests drive it with a store and a scripted transport.
//
// A request is a run of the panel's run seat, the one the translate runs and the partial
// re-translation take: it is current until it ends, until the panel's cancel retires it, or until a
// newer run overtakes it. It is also told by its pending entry: a request whose pending id has been
// cleared or replaced is no longer the one the panel waits for. Every write after an await asks
// `isMine()` first, and a request that is no longer current leaves the panel's flags alone.
import { invoke } from "../../shell/bridge";
import { errorText } from "../../shell/errorText";
import type { SearchResponse, SimilarImageResponse } from "../../shell/commands";
import type { LangCode } from "../../shell/i18n";
import type { MarkedRegion } from "../../document/viewer/regionsSlice";
import type { NewChatMessage } from "../log/logSlice";
import type { Run } from "../translate/runIdentity";
import { regionScale, searchRegions, type ImageSource } from "./regionUnits";
import { searchFooter, searchText, secondsOneDecimal } from "./searchTexts";
import { similarCitations, similarContent, similarNoPageText, similarPendingText, similarQuestionText } from "./similarImageTexts";

export interface SearchHost {
  lang(): LangCode;
  now(): number;
  /** The sign-in gate: true with a session, else it opens the sign-in dialog. */
  ensureSignedIn(): boolean;
  scanOn(): boolean;
  /** What the current page's image is, or null without a page. */
  pageSource(): Exclude<ImageSource, "live-capture"> | null;
  regions(): readonly MarkedRegion[];
  devicePixelRatio(): number;
  /** The current page as image payload (a PDF page rendered at scale 2). */
  pageBase64(): Promise<string>;
  /** A capture of the window's viewer area, not saved to a file. */
  liveCapture(): Promise<string>;
  /** Decodes the image, crops it to the rectangle (in its pixels) and encodes it as PNG. */
  cropImage(imageB64: string, rect: { x: number; y: number; w: number; h: number }): Promise<string>;
  /** Makes a new search run the panel's current run. */
  beginRun(): Run;
  /** Ends the run: it stops being current when it still is. */
  endRun(run: Run): void;
  setBusy(on: boolean): void;
  setTranslating(on: boolean): void;
  pendingId(): string | null;
  setPending(id: string | null): void;
  pushMsg(msg: NewChatMessage): string;
  removeMsg(id: string): void;
}

/** Runs one request of the panel from its pending entry to its answer or error entry. */
async function runRequest<T>(
  host: SearchHost,
  question: string,
  pendingText: string,
  work: () => Promise<T>,
  answered: (answer: T, seconds: string) => NewChatMessage,
): Promise<void> {
  const run = host.beginRun();
  host.setBusy(true);
  host.setTranslating(true);
  host.pushMsg({ role: "user", content: question });
  const pendingId = host.pushMsg({ role: "pending", content: pendingText });
  host.setPending(pendingId);
  const isMine = () => run.current && host.pendingId() === pendingId;
  // Set once this request has written its end; a request that never does was cancelled.
  let ended = false;
  const end = (entry: NewChatMessage) => {
    ended = true;
    host.removeMsg(pendingId);
    host.setPending(null);
    host.pushMsg(entry);
  };
  const t0 = host.now();
  try {
    const answer = await work();
    // A cancelled request's late answer is dropped.
    if (isMine()) end(answered(answer, secondsOneDecimal(host.now() - t0)));
  } catch (reason) {
    if (isMine()) end({ role: "system", content: `❌ ${errorText(reason)}` });
  } finally {
    // A cancelled request leaves the flags alone: the cancel has cleared them, and a newer request may run.
    if (ended || isMine()) {
      if (host.pendingId() === pendingId) host.setPending(null);
      host.setBusy(false);
      host.setTranslating(false);
    }
    host.endRun(run);
  }
}

/** The search: the question with the page image (or a live capture) and the marked regions. */
export async function runSearch(host: SearchHost, question: string, includeRegions = true, tier = "flash"): Promise<void> {
  if (!host.ensureSignedIn()) return;
  const live = host.scanOn();
  const source = live ? "live-capture" : host.pageSource();
  if (source === null) {
    host.pushMsg({ role: "system", content: searchText(host.lang(), "noPage") });
    return;
  }
  const lang = host.lang();
  const pendingText = searchText(lang, tier === "opus" ? "pendingDeep" : "pendingFast");
  await runRequest<SearchResponse>(
    host,
    question,
    pendingText,
    async () => {
      const imageB64 = live ? await host.liveCapture() : await host.pageBase64();
      const regions = includeRegions ? searchRegions(host.regions(), regionScale(source, host.devicePixelRatio())) : [];
      return invoke("search_image_b64", { imageB64, userPrompt: question, regions, modelTier: tier });
    },
    (answer, seconds) => {
      const queries = answer?.search_queries ?? [];
      const footer = searchFooter(lang, seconds, queries.length);
      const entry: NewChatMessage = { role: "assistant", content: `${answer?.text ?? ""}\n\n${footer}` };
      if (answer?.citations) entry.citations = answer.citations;
      if (answer?.search_queries) entry.searchQueries = answer.search_queries;
      return entry;
    },
  );
}

/**
 * The similar-image action: the page image, cropped to the one marked region when exactly one is
 * marked, sent with the keyword. No control of the panel calls it yet.
 */
export async function runSimilarImage(host: SearchHost, keyword: string): Promise<void> {
  const lang = host.lang();
  const source = host.pageSource();
  if (source === null) {
    host.pushMsg({ role: "system", content: similarNoPageText(lang) });
    return;
  }
  await runRequest<SimilarImageResponse>(
    host,
    similarQuestionText(lang, keyword),
    similarPendingText(lang),
    async () => {
      let imageB64 = await host.pageBase64();
      const regions = host.regions();
      if (regions.length === 1) {
        const [rect] = searchRegions(regions, regionScale(source, host.devicePixelRatio()));
        imageB64 = await host.cropImage(imageB64, rect!);
      }
      return invoke("similar_image_via_lens", { imageB64, userKeyword: keyword });
    },
    (answer, seconds) => {
      const matches = answer?.matches ?? [];
      const whole = { ...answer, matches };
      const entry: NewChatMessage = { role: "assistant", content: similarContent(lang, whole, keyword, seconds), lensMatches: matches };
      if (matches.length > 0) entry.citations = similarCitations(whole);
      return entry;
    },
  );
}
