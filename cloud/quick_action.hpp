#pragma once
// One POST to the proxy endpoint, in three steps that a single call and a batch of concurrent
// calls share: prepare (a new libcurl handle with the headers, the body and the total time-out),
// transfer (curl_easy_perform, or a multi handle for several at once), and interpret (the answer
// record, or the error text the operation's rules give).
#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "cloud/proxy_client.hpp"
#include "cloud/record_io.hpp"
#include "common/http.hpp"
#include "common/result.hpp"

namespace qorvel::cloud {

// How an operation words a refusal.
enum class RefusalForm {
    Parenthesized,   // "프록시 에러 ({status}): {body}"
    Plain,           // "프록시 에러 {status}: {body}"
    ImageTranslate,  // the body read as ProxyError: three forms
};

// Answers are read whole, but never past these: no real answer comes near either, and a
// refusal shows at most its first 400 characters. A larger answer fails as unreadable
// ("응답 파싱 실패: {}"); a refusal's body is cut there.
inline constexpr std::uint64_t kAnswerCap = 256ull << 20;
inline constexpr std::uint64_t kRefusalBodyCap = 1ull << 20;

struct OperationRules {
    std::chrono::milliseconds timeout;
    RefusalForm refusal;
    std::optional<std::size_t> body_cut;  // Unicode scalar values of the body kept in the text
};

// What a transfer left behind, before interpretation.
struct RawAnswer {
    std::optional<std::string> failure;  // the request failed before an answer: the whole text
    long status = 0;
    std::optional<std::string> content_type;
    std::string body;
    std::optional<std::string> body_error;  // the body could not be read to its end
};

class QuickActionCall {
public:
    // A request ready to send: fails with "HTTP client 생성 실패: {}", or with
    // "프록시 요청 실패: {}" when a header value holds a control character. Reads the session's
    // language now.
    static Result<std::unique_ptr<QuickActionCall>> prepare(const Session& session, const Token& token,
                                                            std::string body, std::chrono::milliseconds timeout);
    ~QuickActionCall();
    QuickActionCall(const QuickActionCall&) = delete;
    QuickActionCall& operator=(const QuickActionCall&) = delete;

    CURL* handle() const { return easy_; }
    void perform();                   // blocking transfer
    void finished(CURLcode code);     // a multi transfer has ended with this code
    bool done() const { return code_.has_value(); }
    RawAnswer take_answer();

private:
    QuickActionCall() = default;
    static std::size_t on_header(char* data, std::size_t size, std::size_t n, void* self);

    CURL* easy_ = nullptr;
    curl_slist* headers_ = nullptr;
    std::string body_;
    std::string url_;
    std::string secrets_[2];  // texts that must never appear in an error text
    char error_[CURL_ERROR_SIZE] = {};
    http::BodySink sink_{kAnswerCap, kRefusalBodyCap};
    long status_ = 0;
    bool headers_complete_ = false;
    std::optional<std::string> content_type_;
    std::optional<CURLcode> code_;
};

// Runs every call at once on the calling thread (one multi handle, a connection of its own for
// each) and returns when all have ended.
void perform_together(std::span<QuickActionCall* const> calls);

// The refusal text of an answer with a status outside 2xx.
std::string refusal_text(const RawAnswer& answer, const OperationRules& rules);

// The answer record of a 2xx answer, or the failure text of any other outcome.
template <class Answer>
Result<Answer> interpret(RawAnswer answer, const OperationRules& rules) {
    if (answer.failure) return err(std::move(*answer.failure));
    if (answer.status < 200 || answer.status > 299) return err(refusal_text(answer, rules));
    if (answer.body_error) return err("응답 파싱 실패: " + *answer.body_error);
    auto record = read_json<Answer>(answer.body);
    if (!record.ok()) return err("응답 파싱 실패: " + record.error());
    return std::move(record).value();
}

// prepare, perform, interpret.
template <class Answer, class Body>
Result<Answer> post_quick_action(const Session& session, const Token& token, Body body,
                                 const OperationRules& rules) {
    std::string json = write_json(body);
    { Body released = std::move(body); }  // the image is not held twice during the transfer
    auto call = QuickActionCall::prepare(session, token, std::move(json), rules.timeout);
    if (!call.ok()) return call.take_error();
    call.value()->perform();
    return interpret<Answer>(call.value()->take_answer(), rules);
}

}  // namespace qorvel::cloud
