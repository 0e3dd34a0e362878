#pragma once
// The records that cross the cloud proxy and the command interface. Plain data: every field in
// declaration order, which is also the order in which it is written. `std::optional` marks a
// field that may be absent (none); other fields hold their default when a reader did not see them.
//
// Reading and writing: cloud/record_io.hpp.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qorvel::cloud {

// ---- Nested records -------------------------------------------------------------------------

struct CloudStats {
    std::uint64_t elapsed_ms = 0;
    std::uint32_t count = 0;
    std::uint32_t daily_used = 0;
    std::uint32_t daily_limit = 0;
    std::uint32_t input_tokens = 0;
    std::uint32_t output_tokens = 0;
    double cost_usd = 0.0;
    double cost_krw = 0.0;
    std::string model;
};

// One translated text box in the pixel space of the image that was sent.
struct CloudPatch {
    std::string text;
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    float font_size = 0.0f;
    std::string original;
    std::optional<std::string> align;
    std::optional<std::uint32_t> line_count;
};

struct DetectBox {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

struct Citation {
    std::string url;
    std::optional<std::string> title;
    std::optional<std::string> cited_text;
};

struct LensMatch {
    std::string title;
    std::string link;
    std::string source;
    std::string thumbnail;
    std::string image;
    std::optional<std::uint32_t> image_width;
    std::optional<std::uint32_t> image_height;
    std::optional<double> price;
    std::optional<std::string> currency;
};

// ---- Argument records (read from a command's arguments) -------------------------------------

struct PdfTextTranslateInput {
    std::string text;
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

struct RegionInput {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

struct SearchRegion {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    std::string kind;  // "rect", "circle" or "pen" from the front end
};

// ---- Request bodies (written only) ----------------------------------------------------------

struct TranslateImageRequest {
    std::string image_base64;
    std::string target_lang;
    bool detect_and_translate = true;
    bool force_claude_full = false;  // left out when false
};

struct DetectBoxesRequest {
    std::string image_base64;
    bool detect_only = true;
};

struct ReasonRequest {
    std::string image_base64;
    std::string user_prompt;
    bool reason = true;
    std::string model_tier;
};

struct SearchRequest {
    std::string image_base64;
    std::string user_prompt;
    std::vector<SearchRegion> regions;
    bool search = true;
    std::string model_tier;
};

struct SuggestToolRequest {
    std::string user_prompt;
    bool suggest_tool = true;
};

struct SimilarImageRequest {
    std::string image_base64;
    std::string user_keyword;
    bool similar_image = true;
};

struct TextTranslateRequest {
    bool text_translate = true;
    std::string source_text;
    std::string target_lang;
    std::optional<std::string> source_lang;  // left out when none
};

struct PdfTextTranslateRequest {
    std::string target_lang;
    bool pdf_text_translate = true;
    std::vector<PdfTextTranslateInput> pdf_items;
};

// ---- Answer records (read from the proxy; the returned ones are also written) ---------------

struct CloudResponse {
    std::vector<CloudPatch> patches;
    std::optional<CloudStats> stats;
    std::optional<std::string> warning;
};

// The cloud's description of a refusal.
struct ProxyError {
    std::string error;
    std::optional<std::string> details;
    std::optional<std::uint32_t> daily_used;
    std::optional<std::uint32_t> daily_limit;
};

struct DetectResponse {
    std::vector<DetectBox> boxes;
    std::optional<CloudStats> stats;
};

struct TextResponse {
    std::string text;
    std::optional<CloudStats> stats;
};

struct SearchResponse {
    std::string text;
    std::vector<Citation> citations;
    std::vector<std::string> search_queries;
    std::optional<CloudStats> stats;
};

struct ToolSuggestion {
    std::string tool;
    std::string reason;
    std::string confirm_message;
};

struct SimilarImageResponse {
    std::vector<LensMatch> matches;
    std::optional<std::string> labels;
    std::optional<std::string> entities;
    std::optional<std::uint32_t> full_matching_count;
    std::optional<std::uint32_t> partial_matching_count;
    std::optional<std::string> source_image_url;
    std::optional<CloudStats> stats;
};

struct TextTranslateResponse {
    std::string translated;
    bool truncated = false;
};

// ---- Result records of the document-translation commands (written only) ---------------------

struct ImageTranslateResult {
    std::vector<CloudPatch> patches;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<CloudStats> stats;    // written as null when none
    std::optional<std::string> warning;  // left out when none
};

struct DetectBoxesResult {
    std::vector<DetectBox> boxes;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<CloudStats> stats;
};

struct RegionTranslateResult {
    std::vector<CloudPatch> patches;
    std::uint32_t succeeded = 0;
    std::uint32_t failed = 0;
    std::vector<std::string> warnings;
};

}  // namespace qorvel::cloud
