// The field tables of the cloud records: key, member and presence of every field in declaration
// order (R required, D defaulted, O optional), and the keys that are left out when empty.
#include "cloud/record_codec.hpp"
#include "cloud/record_io.hpp"

namespace qorvel::cloud {

namespace codec {

// Describes each record once, as a compile-time list of keys, member pointers and presence, and
// makes the JSON writers and readers from those lists. Each QV_RECORD specializes Schema for one
// type, the three function templates near the end pass their argument on to the codec, and the
// explicit instantiations decide which types the rest of the program can link against. The
// specializations have to stand before the instantiations, because a Schema must be specialized
// before its first use. Nothing ties a list to its struct: a new member without an entry still
// compiles, so both places have to be changed together.
constexpr Presence R = Presence::Required;
// Unlike R, D lets the key be absent, and the member then keeps its initializer from the struct. A
// CloudPatch read from `{"text":"a","x":1,"y":2,"w":3,"h":4}` has font_size 0 and an empty
// original. An explicit null still fails for such a field. All of CloudStats is D, so `{}` is a
// complete stats object.
constexpr Presence D = Presence::Defaulted;
// An absent key and a null both read as none, so `{"patches":[]}` and
// `{"patches":[],"stats":null}` give the same CloudResponse. On writing, none becomes null unless
// the entry also carries Omit::WhenNone.
constexpr Presence O = Presence::Optional;

// The tuple keeps the entries in the order given, and that order has to follow the struct because
// it is the order of the written keys. Key and member pointer are separate arguments, so the
// compiler does not notice "w" paired with the member h when both are floats. `#Type` turns the
// type name into text, giving "struct DetectBox" for DetectBox, so renaming a struct also changes
// this string. The closing semicolon is part of the macro, which is why its uses have none.
#define QV_RECORD(Type, ...)                                                   \
    template <>                                                                \
    struct Schema<Type> {                                                      \
        static constexpr std::string_view expected = "struct " #Type;          \
        static constexpr auto fields() { return std::tuple{__VA_ARGS__}; }     \
    };

// Nested records.
QV_RECORD(CloudStats,
          field("elapsed_ms", &CloudStats::elapsed_ms, D), field("count", &CloudStats::count, D),
          field("daily_used", &CloudStats::daily_used, D), field("daily_limit", &CloudStats::daily_limit, D),
          field("input_tokens", &CloudStats::input_tokens, D),
          field("output_tokens", &CloudStats::output_tokens, D), field("cost_usd", &CloudStats::cost_usd, D),
          field("cost_krw", &CloudStats::cost_krw, D), field("model", &CloudStats::model, D))
QV_RECORD(CloudPatch,
          field("text", &CloudPatch::text, R), field("x", &CloudPatch::x, R), field("y", &CloudPatch::y, R),
          field("w", &CloudPatch::w, R), field("h", &CloudPatch::h, R),
          field("font_size", &CloudPatch::font_size, D), field("original", &CloudPatch::original, D),
          field("align", &CloudPatch::align, O), field("line_count", &CloudPatch::line_count, O))
QV_RECORD(DetectBox,
          field("x", &DetectBox::x, R), field("y", &DetectBox::y, R), field("w", &DetectBox::w, R),
          field("h", &DetectBox::h, R))
QV_RECORD(Citation,
          field("url", &Citation::url, R), field("title", &Citation::title, O),
          field("cited_text", &Citation::cited_text, O))
QV_RECORD(LensMatch,
          field("title", &LensMatch::title, D), field("link", &LensMatch::link, D),
          field("source", &LensMatch::source, D), field("thumbnail", &LensMatch::thumbnail, D),
          field("image", &LensMatch::image, D), field("image_width", &LensMatch::image_width, O),
          field("image_height", &LensMatch::image_height, O), field("price", &LensMatch::price, O),
          field("currency", &LensMatch::currency, O))

// Argument records.
QV_RECORD(PdfTextTranslateInput,
          field("text", &PdfTextTranslateInput::text, R), field("x", &PdfTextTranslateInput::x, R),
          field("y", &PdfTextTranslateInput::y, R), field("w", &PdfTextTranslateInput::w, R),
          field("h", &PdfTextTranslateInput::h, R))
QV_RECORD(RegionInput,
          field("x", &RegionInput::x, R), field("y", &RegionInput::y, R), field("w", &RegionInput::w, R),
          field("h", &RegionInput::h, R))
QV_RECORD(SearchRegion,
          field("x", &SearchRegion::x, R), field("y", &SearchRegion::y, R), field("w", &SearchRegion::w, R),
          field("h", &SearchRegion::h, R), field("kind", &SearchRegion::kind, D))

// Request bodies (written only; presence does not matter for them).
QV_RECORD(TranslateImageRequest,
          field("image_base64", &TranslateImageRequest::image_base64, R),
          field("target_lang", &TranslateImageRequest::target_lang, R),
          field("detect_and_translate", &TranslateImageRequest::detect_and_translate, R),
          field("force_claude_full", &TranslateImageRequest::force_claude_full, R, Omit::WhenFalse))
QV_RECORD(DetectBoxesRequest,
          field("image_base64", &DetectBoxesRequest::image_base64, R),
          field("detect_only", &DetectBoxesRequest::detect_only, R))
QV_RECORD(ReasonRequest,
          field("image_base64", &ReasonRequest::image_base64, R),
          field("user_prompt", &ReasonRequest::user_prompt, R), field("reason", &ReasonRequest::reason, R),
          field("model_tier", &ReasonRequest::model_tier, R))
QV_RECORD(SearchRequest,
          field("image_base64", &SearchRequest::image_base64, R),
          field("user_prompt", &SearchRequest::user_prompt, R), field("regions", &SearchRequest::regions, R),
          field("search", &SearchRequest::search, R), field("model_tier", &SearchRequest::model_tier, R))
QV_RECORD(SuggestToolRequest,
          field("user_prompt", &SuggestToolRequest::user_prompt, R),
          field("suggest_tool", &SuggestToolRequest::suggest_tool, R))
QV_RECORD(SimilarImageRequest,
          field("image_base64", &SimilarImageRequest::image_base64, R),
          field("user_keyword", &SimilarImageRequest::user_keyword, R),
          field("similar_image", &SimilarImageRequest::similar_image, R))
QV_RECORD(TextTranslateRequest,
          field("text_translate", &TextTranslateRequest::text_translate, R),
          field("source_text", &TextTranslateRequest::source_text, R),
          field("target_lang", &TextTranslateRequest::target_lang, R),
          field("source_lang", &TextTranslateRequest::source_lang, O, Omit::WhenNone))
QV_RECORD(PdfTextTranslateRequest,
          field("target_lang", &PdfTextTranslateRequest::target_lang, R),
          field("pdf_text_translate", &PdfTextTranslateRequest::pdf_text_translate, R),
          field("pdf_items", &PdfTextTranslateRequest::pdf_items, R))

// Answer records.
QV_RECORD(CloudResponse,
          field("patches", &CloudResponse::patches, R), field("stats", &CloudResponse::stats, O),
          field("warning", &CloudResponse::warning, O))
QV_RECORD(ProxyError,
          field("error", &ProxyError::error, R), field("details", &ProxyError::details, O),
          field("daily_used", &ProxyError::daily_used, O), field("daily_limit", &ProxyError::daily_limit, O))
QV_RECORD(DetectResponse,
          field("boxes", &DetectResponse::boxes, R), field("stats", &DetectResponse::stats, O))
QV_RECORD(TextResponse,
          field("text", &TextResponse::text, R), field("stats", &TextResponse::stats, O))
QV_RECORD(SearchResponse,
          field("text", &SearchResponse::text, R), field("citations", &SearchResponse::citations, D),
          field("search_queries", &SearchResponse::search_queries, D),
          field("stats", &SearchResponse::stats, O))
QV_RECORD(ToolSuggestion,
          field("tool", &ToolSuggestion::tool, R), field("reason", &ToolSuggestion::reason, D),
          field("confirm_message", &ToolSuggestion::confirm_message, D))
QV_RECORD(SimilarImageResponse,
          field("matches", &SimilarImageResponse::matches, R), field("labels", &SimilarImageResponse::labels, O),
          field("entities", &SimilarImageResponse::entities, O),
          field("full_matching_count", &SimilarImageResponse::full_matching_count, O),
          field("partial_matching_count", &SimilarImageResponse::partial_matching_count, O),
          field("source_image_url", &SimilarImageResponse::source_image_url, O),
          field("stats", &SimilarImageResponse::stats, O))
QV_RECORD(TextTranslateResponse,
          field("translated", &TextTranslateResponse::translated, R),
          field("truncated", &TextTranslateResponse::truncated, D))

// Result records (written only).
QV_RECORD(ImageTranslateResult,
          field("patches", &ImageTranslateResult::patches, R), field("width", &ImageTranslateResult::width, R),
          field("height", &ImageTranslateResult::height, R), field("stats", &ImageTranslateResult::stats, O),
          field("warning", &ImageTranslateResult::warning, O, Omit::WhenNone))
QV_RECORD(DetectBoxesResult,
          field("boxes", &DetectBoxesResult::boxes, R), field("width", &DetectBoxesResult::width, R),
          field("height", &DetectBoxesResult::height, R), field("stats", &DetectBoxesResult::stats, O))
QV_RECORD(RegionTranslateResult,
          field("patches", &RegionTranslateResult::patches, R),
          field("succeeded", &RegionTranslateResult::succeeded, R),
          field("failed", &RegionTranslateResult::failed, R),
          field("warnings", &RegionTranslateResult::warnings, R))

#undef QV_RECORD

}  // namespace codec

// The header only declares this template, so a call from another file links only if the type has a
// QV_WRITER line below. CloudResponse, ProxyError and RegionInput have none: writing one of them
// on its own compiles elsewhere and then fails at link time.
template <class T>
std::string write_json(const T& record) {
    // A TextResponse with text "a" and no stats becomes `{"text":"a","stats":null}`. A
    // TranslateImageRequest whose force_claude_full is false ends after detect_and_translate, with
    // no trace of the fourth key.
    return codec::write_record(record);
}

// T occurs only in the return type, so the caller has to name it, as in
// `read_json<TextResponse>(body)`. The view does not own its characters, so the buffer must live
// until the call returns; the record's own texts are std::string and do not depend on it
// afterwards.
template <class T>
Result<T> read_json(std::string_view text) {
    // For a DetectBox, `{"x":1,"y":2,"w":3}` fails with "missing field `h`" plus the position,
    // while an extra key beside all four is skipped.
    return codec::read_from_text<T>(text);
}

// Takes one element, so a caller with an argument array loops over it. The value no longer carries
// a text position, so messages have no line and column. A parsed object holds each key once, so a
// key repeated in the source text can no longer be seen here.
template <class T>
Result<T> read_value(const nlohmann::json& value) {
    // A SearchRegion without `kind` is accepted with an empty kind, but one without `h` is
    // refused.
    return codec::read_from_value<T>(value);
}

// Explicit instantiation emits the function body in this object file. The signature must match the
// template's declaration, and a type may be listed only once per macro, since a second identical
// instantiation definition is an error.
#define QV_WRITER(T) template std::string write_json<T>(const T&);
// Nested types such as CloudPatch are listed beside the answers that contain them, so they can
// also be read as a whole text of their own.
#define QV_TEXT_READER(T) template Result<T> read_json<T>(std::string_view);
// Only the three argument types get this reader. PdfTextTranslateInput and SearchRegion also need
// writers, being the elements of `pdf_items` and `regions`; RegionInput is in no request body.
#define QV_VALUE_READER(T) template Result<T> read_value<T>(const nlohmann::json&);

// Request bodies and command results: written only.
QV_WRITER(TranslateImageRequest)
QV_WRITER(DetectBoxesRequest)
QV_WRITER(ReasonRequest)
QV_WRITER(SearchRequest)
QV_WRITER(SuggestToolRequest)
QV_WRITER(SimilarImageRequest)
QV_WRITER(TextTranslateRequest)
QV_WRITER(PdfTextTranslateRequest)
QV_WRITER(ImageTranslateResult)
QV_WRITER(DetectBoxesResult)
QV_WRITER(RegionTranslateResult)

// Answers read from the proxy; the returned ones and the nested ones are also written.
QV_TEXT_READER(CloudResponse)
QV_TEXT_READER(ProxyError)
QV_TEXT_READER(DetectResponse)
QV_TEXT_READER(TextResponse)
QV_TEXT_READER(SearchResponse)
QV_TEXT_READER(ToolSuggestion)
QV_TEXT_READER(SimilarImageResponse)
QV_TEXT_READER(TextTranslateResponse)
QV_TEXT_READER(CloudPatch)
QV_TEXT_READER(CloudStats)
QV_TEXT_READER(DetectBox)
QV_TEXT_READER(Citation)
QV_TEXT_READER(LensMatch)
QV_WRITER(TextResponse)
QV_WRITER(SearchResponse)
QV_WRITER(ToolSuggestion)
QV_WRITER(SimilarImageResponse)
QV_WRITER(TextTranslateResponse)
QV_WRITER(CloudPatch)
QV_WRITER(CloudStats)
QV_WRITER(DetectBox)
QV_WRITER(Citation)
QV_WRITER(LensMatch)

// Argument records, read from a command's arguments; two of them also travel inside bodies.
QV_VALUE_READER(PdfTextTranslateInput)
QV_VALUE_READER(RegionInput)
QV_VALUE_READER(SearchRegion)
QV_WRITER(PdfTextTranslateInput)
QV_WRITER(SearchRegion)

}  // namespace qorvel::cloud
