// The eight operations: each one body, one time-out, one answer record and one refusal form.
#include "cloud/proxy_client.hpp"

#include "cloud/quick_action.hpp"

namespace qorvel::cloud {

namespace {

using std::chrono::seconds;

// Both limits count Unicode scalars of the decoded body, not bytes, because refusal_text cuts with
// first_scalars; a multi-byte Korean letter counts as one.
constexpr std::size_t kShortCut = 300;
constexpr std::size_t kLongCut = 400;

// The ImageTranslate form never reads the cut, so nullopt here changes nothing. A 429 whose body
// reads as a ProxyError becomes the daily-limit text, with 0 for a missing count; a body that does
// not read as one is shown whole.
const OperationRules kTranslateImage{seconds(150), RefusalForm::ImageTranslate, std::nullopt};
const OperationRules kDetectBoxes{seconds(150), RefusalForm::Parenthesized, kShortCut};
// Plain form without a cut: a refusal carries the whole decoded body, however long.
const OperationRules kTranslatePdfText{seconds(150), RefusalForm::Plain, std::nullopt};
const OperationRules kReason{seconds(150), RefusalForm::Parenthesized, kLongCut};
const OperationRules kSearch{seconds(180), RefusalForm::Parenthesized, kLongCut};
const OperationRules kSimilarImage{seconds(120), RefusalForm::Parenthesized, kLongCut};
const OperationRules kSuggestTool{seconds(30), RefusalForm::Parenthesized, kLongCut};
// Plain form as for PDF text, but cut: a 502 with a 500-letter body shows "502 Bad Gateway"
// without parentheses and the first 300 letters.
const OperationRules kTranslateText{seconds(60), RefusalForm::Plain, kShortCut};

// Works on a copy, so the shared constants stay as they are. Only the time-out can be overridden:
// kSearch with a 5 s option gives 5 s, still Parenthesized and cut at 400. A zero or negative
// time-out is raised to 1 ms in QuickActionCall::prepare.
OperationRules with(const OperationRules& rules, const CallOptions& options) {
    OperationRules out = rules;
    if (options.timeout) out.timeout = *options.timeout;
    return out;
}

// Shared by the single-image and the region path, so both send the same body shape. The values are
// matched to the record's fields by position: swapping the two strings would still compile and
// send them in each other's place.
TranslateImageRequest image_request(std::string image_base64, std::string target_lang, bool force_claude_full) {
    return TranslateImageRequest{std::move(image_base64), std::move(target_lang), true, force_claude_full};
}

}  // namespace

Result<CloudResponse> proxy_translate_image(const Session& session, const Token& token, std::string image_base64,
                                            std::string target_lang, bool force_claude_full,
                                            const CallOptions& options) {
    return post_quick_action<CloudResponse>(
        session, token, image_request(std::move(image_base64), std::move(target_lang), force_claude_full),
        with(kTranslateImage, options));
}

Result<DetectResponse> proxy_detect_boxes(const Session& session, const Token& token, std::string image_base64,
                                          const CallOptions& options) {
    return post_quick_action<DetectResponse>(session, token, DetectBoxesRequest{std::move(image_base64), true},
                                             with(kDetectBoxes, options));
}

Result<CloudResponse> proxy_translate_pdf_text(const Session& session, const Token& token, std::string target_lang,
                                               std::vector<PdfTextTranslateInput> items, const CallOptions& options) {
    // The language comes first and the items last in this record, unlike the image bodies, where
    // the image leads.
    return post_quick_action<CloudResponse>(session, token,
                                            PdfTextTranslateRequest{std::move(target_lang), true, std::move(items)},
                                            with(kTranslatePdfText, options));
}

Result<TextResponse> proxy_reason(const Session& session, const Token& token, std::string image_base64,
                                  std::string user_prompt, std::string model_tier, const CallOptions& options) {
    return post_quick_action<TextResponse>(
        session, token, ReasonRequest{std::move(image_base64), std::move(user_prompt), true, std::move(model_tier)},
        with(kReason, options));
}

Result<SearchResponse> proxy_search(const Session& session, const Token& token, std::string image_base64,
                                    std::string user_prompt, std::vector<SearchRegion> regions, std::string model_tier,
                                    const CallOptions& options) {
    return post_quick_action<SearchResponse>(
        session, token,
        SearchRequest{std::move(image_base64), std::move(user_prompt), std::move(regions), true, std::move(model_tier)},
        with(kSearch, options));
}

Result<SimilarImageResponse> proxy_similar_image(const Session& session, const Token& token, std::string image_base64,
                                                 std::string user_keyword, const CallOptions& options) {
    return post_quick_action<SimilarImageResponse>(
        session, token, SimilarImageRequest{std::move(image_base64), std::move(user_keyword), true},
        with(kSimilarImage, options));
}

Result<ToolSuggestion> proxy_suggest_tool(const Session& session, const Token& token, std::string user_prompt,
                                          const CallOptions& options) {
    return post_quick_action<ToolSuggestion>(session, token, SuggestToolRequest{std::move(user_prompt), true},
                                             with(kSuggestTool, options));
}

// An absent source_lang is handed on as nullopt, not replaced by an empty string or a default.
Result<TextTranslateResponse> proxy_translate_text(const Session& session, const Token& token, std::string source_text,
                                                   std::string target_lang, std::optional<std::string> source_lang,
                                                   const CallOptions& options) {
    return post_quick_action<TextTranslateResponse>(
        session, token,
        TextTranslateRequest{true, std::move(source_text), std::move(target_lang), std::move(source_lang)},
        with(kTranslateText, options));
}

std::vector<RegionOutcome> translate_regions_together(const Session& session, const Token& token,
                                                      std::vector<RegionJob> calls, const std::string& target_lang,
                                                      const CallOptions& options) {
    // Worked out once, so every region gets the same time-out and the same refusal form.
    const OperationRules rules = with(kTranslateImage, options);
    // Every request is built before the first is sent; one that cannot be built is that
    // region's outcome.
    std::vector<Result<std::unique_ptr<QuickActionCall>>> prepared;
    prepared.reserve(calls.size());
    // Borrowed pointers to the calls that `prepared` owns. It may be shorter than `calls`: with
    // three regions and the second failing to build, `prepared` holds three entries and `ready`
    // two.
    std::vector<QuickActionCall*> ready;
    for (auto& call : calls) {
        // Moves the image out of the job, leaving only its region and index for use below;
        // target_lang is copied for each request.
        auto body = write_json(image_request(std::move(call.image_base64), target_lang, true));
        prepared.push_back(QuickActionCall::prepare(session, token, std::move(body), rules.timeout));
        if (prepared.back().ok()) ready.push_back(prepared.back().value().get());
    }
    // Blocks until each ready call has a result code, and does nothing when the list is empty.
    // `prepared` must stay alive and unchanged until then.
    perform_together(ready);

    std::vector<RegionOutcome> outcomes;
    outcomes.reserve(calls.size());
    // Walks `prepared`, not `ready`, since only `prepared` has one entry per job at the same
    // position.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        auto& request = prepared[i];
        if (!request.ok()) {
            outcomes.push_back(RegionOutcome{calls[i].region, calls[i].index, request.take_error()});
            continue;
        }
        // take_answer moves the body out of the call, so it is taken once per request. The index
        // reported is the job's own, not the loop position.
        outcomes.push_back(RegionOutcome{calls[i].region, calls[i].index,
                                         interpret<CloudResponse>(request.value()->take_answer(), rules)});
    }
    return outcomes;
}

}  // namespace qorvel::cloud
