// The native commands the page may call: for each, its kind, its arguments and its answer. The
// records are the JSON the commands read and write (snake_case keys inside the cloud records).

export interface CloudStats {
  elapsed_ms: number;
  count: number;
  daily_used: number;
  daily_limit: number;
  input_tokens: number;
  output_tokens: number;
  cost_usd: number;
  cost_krw: number;
  model: string;
}

/** One translated text box in the pixels of the image that was sent. A non-finite number comes as null. */
export interface CloudPatch {
  text: string;
  x: number | null;
  y: number | null;
  w: number | null;
  h: number | null;
  font_size: number | null;
  original: string;
  align: string | null;
  line_count: number | null;
}

export interface DetectBox {
  x: number | null;
  y: number | null;
  w: number | null;
  h: number | null;
}

export interface ImageTranslateResult {
  patches: CloudPatch[];
  width: number;
  height: number;
  stats: CloudStats | null;
  warning?: string;
}

export interface DetectBoxesResult {
  boxes: DetectBox[];
  width: number;
  height: number;
  stats: CloudStats | null;
}

export interface RegionTranslateResult {
  patches: CloudPatch[];
  succeeded: number;
  failed: number;
  warnings: string[];
}

export interface Citation {
  url: string;
  title: string | null;
  cited_text: string | null;
}

export interface SearchResponse {
  text: string;
  citations: Citation[];
  search_queries: string[];
  stats: CloudStats | null;
}

export interface TextResponse {
  text: string;
  stats: CloudStats | null;
}

export interface ToolSuggestion {
  tool: string;
  reason: string;
  confirm_message: string;
}

export interface LensMatch {
  title: string;
  link: string;
  source: string;
  thumbnail: string;
  image: string;
  image_width: number | null;
  image_height: number | null;
  price: number | null;
  currency: string | null;
}

export interface SimilarImageResponse {
  matches: LensMatch[];
  labels: string | null;
  entities: string | null;
  full_matching_count: number | null;
  partial_matching_count: number | null;
  source_image_url: string | null;
  stats: CloudStats | null;
}

export interface TextTranslateResponse {
  translated: string;
  truncated: boolean;
}

export interface PdfTextTranslateInput {
  text: string;
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface RegionInput {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface SearchRegion extends RegionInput {
  kind?: string;
}

export type WindowAction = "minimize" | "maximize" | "unmaximize" | "close";

/** An optional argument may be left out or sent as null. */
type Optional<T> = T | null;

/** Every command: its arguments and its answer. */
export interface Commands {
  set_user_jwt: { args: { jwt?: Optional<string> }; answer: null };
  set_user_lang: { args: { lang: string }; answer: null };
  window_action: { args: { action: WindowAction }; answer: null };
  set_modal_open: { args: { open: boolean }; answer: null };
  set_lens_active: { args: { active: boolean }; answer: null };
  set_boxes_active: { args: { active: boolean }; answer: null };
  update_sidebar_width: { args: { width: number }; answer: null };
  set_ignore_cursor_events: { args: { ignore: boolean }; answer: null };
  translate_image_b64: { args: { imageB64: string; targetLang: string }; answer: ImageTranslateResult };
  detect_boxes_only: { args: { imageB64: string }; answer: DetectBoxesResult };
  pdf_text_translate: { args: { items: PdfTextTranslateInput[]; targetLang: string }; answer: ImageTranslateResult };
  translate_image_regions: {
    args: { imageB64: string; regions: RegionInput[]; targetLang: string };
    answer: RegionTranslateResult;
  };
  search_image_b64: {
    args: { imageB64: string; userPrompt: string; regions: SearchRegion[]; modelTier?: Optional<string> };
    answer: SearchResponse;
  };
  similar_image_via_lens: { args: { imageB64: string; userKeyword: string }; answer: SimilarImageResponse };
  reason_image_b64: { args: { imageB64: string; userPrompt: string; modelTier?: Optional<string> }; answer: TextResponse };
  suggest_tool: { args: { userPrompt: string }; answer: ToolSuggestion };
  translate_text: {
    args: { sourceText: string; targetLang: string; sourceLang?: Optional<string> };
    answer: TextTranslateResponse;
  };
  generate_chat: { args: { prompt: string; apiKey: string; modelTier: string }; answer: string };
  toggle_scan_mode: { args: { scanOn: boolean }; answer: null };
  capture_window_to_b64: {
    args: { saveDir?: Optional<string>; leftInset?: Optional<number>; skipSave?: Optional<boolean> };
    answer: string;
  };
  capture_screen_to_b64: { args: { saveDir?: Optional<string> }; answer: string };
  capture_screen_to_file: { args: { saveDir?: Optional<string> }; answer: string };
  save_image_b64: { args: { imageB64: string; saveDir?: Optional<string> }; answer: string };
}

export type CommandName = keyof Commands;
export type CommandArgsOf<N extends CommandName> = Commands[N]["args"];
export type CommandAnswer<N extends CommandName> = Commands[N]["answer"];

/**
 * Whether each command answers at once on the event loop ("sync") or later from its own work
 * ("async"), in the order of the native command table.
 */
export const COMMAND_KINDS = {
  set_user_jwt: "sync",
  set_user_lang: "sync",
  window_action: "sync",
  set_modal_open: "sync",
  set_lens_active: "sync",
  set_boxes_active: "sync",
  update_sidebar_width: "sync",
  set_ignore_cursor_events: "sync",
  translate_image_b64: "async",
  detect_boxes_only: "async",
  pdf_text_translate: "async",
  translate_image_regions: "async",
  search_image_b64: "async",
  similar_image_via_lens: "async",
  reason_image_b64: "async",
  suggest_tool: "async",
  translate_text: "async",
  generate_chat: "async",
  toggle_scan_mode: "async",
  capture_window_to_b64: "async",
  capture_screen_to_b64: "async",
  capture_screen_to_file: "async",
  save_image_b64: "async",
} as const satisfies Record<CommandName, "sync" | "async">;
