#pragma once
// The cloud proxy client: the eight AI operations of the cloud service. Each posts its body as
// JSON to {cloud_base}/functions/v1/quick-action of the session's service with the headers
// `apikey` (the anonymous key), `Authorization` ("Bearer " + the caller's token copy, or the
// anonymous key when there is no token), `X-User-Lang` (the session's language, read when the
// request is built) and
// `Content-Type: application/json`, once, with a new HTTP client and the operation's total
// time-out, and answers the answer record or one error text:
//   "HTTP client 생성 실패: {}"   the client could not be built
//   "프록시 요청 실패: {}"         no answer (connection, time-out before the status, a header
//                                  value holding a control character)
//   "응답 파싱 실패: {}"           a 2xx answer whose body cannot be read to its end or is not
//                                  the answer record
//   the operation's refusal text  any other status, e.g. "프록시 에러 (401 Unauthorized): ..."
// No operation logs anything. Every operation may run on any thread, any number at once.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cloud/records.hpp"
#include "cloud/session.hpp"
#include "common/result.hpp"

namespace qorvel::cloud {

// Per-call knobs. The total time-out defaults to the operation's own (150 s for image and PDF
// translation, box detection and reasoning, 180 s for search, 120 s for similar images, 30 s for
// the tool suggestion, 60 s for text translation); tests shorten it.
struct CallOptions {
    std::optional<std::chrono::milliseconds> timeout;
};

// Every operation takes the session (service settings and language) and the caller's token copy
// first, then the values of its body.
Result<CloudResponse> proxy_translate_image(const Session& session, const Token& token, std::string image_base64,
                                            std::string target_lang, bool force_claude_full,
                                            const CallOptions& options = {});
Result<DetectResponse> proxy_detect_boxes(const Session& session, const Token& token, std::string image_base64,
                                          const CallOptions& options = {});
Result<CloudResponse> proxy_translate_pdf_text(const Session& session, const Token& token, std::string target_lang,
                                               std::vector<PdfTextTranslateInput> items,
                                               const CallOptions& options = {});
Result<TextResponse> proxy_reason(const Session& session, const Token& token, std::string image_base64,
                                  std::string user_prompt, std::string model_tier, const CallOptions& options = {});
Result<SearchResponse> proxy_search(const Session& session, const Token& token, std::string image_base64,
                                    std::string user_prompt, std::vector<SearchRegion> regions, std::string model_tier,
                                    const CallOptions& options = {});
Result<SimilarImageResponse> proxy_similar_image(const Session& session, const Token& token, std::string image_base64,
                                                 std::string user_keyword, const CallOptions& options = {});
Result<ToolSuggestion> proxy_suggest_tool(const Session& session, const Token& token, std::string user_prompt,
                                          const CallOptions& options = {});
Result<TextTranslateResponse> proxy_translate_text(const Session& session, const Token& token, std::string source_text,
                                                   std::string target_lang, std::optional<std::string> source_lang,
                                                   const CallOptions& options = {});

// ---- The region road of a partial re-translation --------------------------------------------

// One region's request and what came of it.
struct RegionOutcome {
    RegionInput region;
    std::size_t index = 0;
    Result<CloudResponse> outcome;
};

// One prepared region request: the region as received, its 0-based position in the list and
// the cropped area as Base64 PNG text.
struct RegionJob {
    RegionInput region;
    std::size_t index = 0;
    std::string image_base64;
};

// All regions' image translations (`force_claude_full` true, 150 s each) at the same time, on
// the calling thread (each with its own HTTP client and time-out, the language read as each
// request is built); returns when every one has finished, the outcomes in the order of `calls`
// however the requests finish. One region's failure is its outcome only.
std::vector<RegionOutcome> translate_regions_together(const Session& session, const Token& token,
                                                      std::vector<RegionJob> calls, const std::string& target_lang,
                                                      const CallOptions& options = {});

}  // namespace qorvel::cloud
