#include "cloud/quick_action.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "cloud/http_text.hpp"
#include "common/text.hpp"
#include "common/http.hpp"

namespace qorvel::cloud {

namespace {

constexpr std::string_view kPath = "/functions/v1/quick-action";

// What an HTTP client accepts in a header value: visible characters, blanks and tabs, and bytes
// above 0x7F; no other control characters (a line break would start a new header).
bool valid_header_value(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char c) {
        auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\t') || b == 0x7F;
    });
}

bool append_header(curl_slist*& list, std::string_view name, std::string_view value) {
    // "Name;" is libcurl's way of sending a header with an empty value.
    std::string line = value.empty() ? std::string(name) + ";" : std::string(name) + ": " + std::string(value);
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (!grown) return false;
    list = grown;
    return true;
}

void redact(std::string& text, std::string_view secret) {
    if (secret.empty()) return;
    for (std::size_t at; (at = text.find(secret)) != std::string::npos;) text.replace(at, secret.size(), "***");
}

bool ieq_prefix(std::string_view line, std::string_view prefix) {
    if (line.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

Result<std::unique_ptr<QuickActionCall>> QuickActionCall::prepare(const Session& session, const Token& token,
                                                                  std::string body, std::chrono::milliseconds timeout) {
    const std::string& anon_key = session.service().anon_key;
    const std::string bearer = token && !token->empty() ? *token : anon_key;
    const std::string lang = session.lang();

    // A value the client would refuse: nothing is sent. The text names the header, never its value.
    const std::pair<std::string_view, std::string_view> values[] = {
        {"apikey", anon_key}, {"Authorization", bearer}, {"X-User-Lang", lang}};
    for (const auto& [name, value] : values)
        if (!valid_header_value(value))
            return err("프록시 요청 실패: invalid header value for `" + std::string(name) + "`");

    if (!http::library_ready()) return err("HTTP client 생성 실패: libcurl could not be initialised");
    std::unique_ptr<QuickActionCall> call(new QuickActionCall());
    std::string base = session.service().cloud_base;
    if (!base.empty() && base.back() == '/') base.pop_back();
    call->url_ = base + std::string(kPath);
    call->easy_ = http::open_handle(call->url_, call->error_).release();
    if (!call->easy_) return err("HTTP client 생성 실패: curl_easy_init failed");
    call->secrets_[0] = bearer;
    call->secrets_[1] = anon_key;

    bool listed = append_header(call->headers_, "apikey", anon_key) &&
                  append_header(call->headers_, "Authorization", "Bearer " + bearer) &&
                  append_header(call->headers_, "X-User-Lang", lang) &&
                  append_header(call->headers_, "Content-Type", "application/json");
    // "Expect:" keeps libcurl from waiting for an interim "100 Continue" before a large body.
    if (listed) {
        curl_slist* grown = curl_slist_append(call->headers_, "Expect:");
        listed = grown != nullptr;
        if (grown) call->headers_ = grown;
    }
    if (!listed) return err("HTTP client 생성 실패: out of memory");

    call->body_ = std::move(body);

    CURL* h = call->easy_;
    CURLcode rc = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK) rc = curl_easy_setopt(h, option, value);
    };
    // (0 would mean no time-out at all to libcurl.)
    set(CURLOPT_TIMEOUT_MS, std::max<long>(1, static_cast<long>(timeout.count())));
    set(CURLOPT_HTTPHEADER, call->headers_);
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDS, call->body_.data());
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call->body_.size()));
    if (rc == CURLE_OK) rc = call->sink_.attach(h);
    set(CURLOPT_HEADERFUNCTION, &QuickActionCall::on_header);
    set(CURLOPT_HEADERDATA, call.get());
    set(CURLOPT_PRIVATE, call.get());
    // A client of its own: no connection is shared with or kept for another request.
    set(CURLOPT_FRESH_CONNECT, 1L);
    set(CURLOPT_FORBID_REUSE, 1L);
    if (rc != CURLE_OK) return err("HTTP client 생성 실패: " + std::string(curl_easy_strerror(rc)));
    return call;
}

QuickActionCall::~QuickActionCall() {
    if (easy_) curl_easy_cleanup(easy_);
    if (headers_) curl_slist_free_all(headers_);
}

std::size_t QuickActionCall::on_header(char* data, std::size_t size, std::size_t n, void* self) {
    auto* call = static_cast<QuickActionCall*>(self);
    std::string_view line(data, size * n);
    if (line.starts_with("HTTP/")) {
        // A new status line: an interim answer (1xx) is followed by the real one.
        std::size_t sp = line.find(' ');
        call->status_ = sp == std::string_view::npos ? 0 : std::strtol(std::string(line.substr(sp + 1, 3)).c_str(), nullptr, 10);
        call->content_type_.reset();
        call->headers_complete_ = false;
    } else if (line == "\r\n" || line == "\n") {
        if (call->status_ >= 200) call->headers_complete_ = true;
    } else if (ieq_prefix(line, "content-type:")) {
        std::string_view value = line.substr(13);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        if (!call->content_type_) call->content_type_ = std::string(value);
    }
    return size * n;
}

void QuickActionCall::perform() { finished(curl_easy_perform(easy_)); }

void QuickActionCall::finished(CURLcode code) { code_ = code; }

RawAnswer QuickActionCall::take_answer() {
    RawAnswer answer;
    CURLcode code = code_.value_or(CURLE_FAILED_INIT);
    std::string description;
    if (code != CURLE_OK) {
        description = error_[0] ? std::string(error_) : std::string(curl_easy_strerror(code));
        while (!description.empty() && (description.back() == '\n' || description.back() == '\r'))
            description.pop_back();
        for (const auto& secret : secrets_) redact(description, secret);
    }
    if (!headers_complete_) {
        // No answer: nothing was received, or the status and headers did not arrive whole.
        if (code == CURLE_OK) description = "no answer";
        answer.failure = "프록시 요청 실패: " + description;
        return answer;
    }
    answer.status = status_;
    answer.content_type = std::move(content_type_);
    answer.body = std::move(sink_.body());
    if (sink_.over_cap()) {
        // A refusal keeps the start of its body (far more than any refusal text shows); an answer
        // past its cap is not read as its record at all.
        if (sink_.success()) answer.body_error = "answer body is larger than " + std::to_string(sink_.cap()) + " bytes";
    } else if (code != CURLE_OK) {
        answer.body_error = description;
    }
    return answer;
}

void perform_together(std::span<QuickActionCall* const> calls) {
    CURLM* multi = curl_multi_init();
    if (!multi) {
        for (auto* call : calls) call->perform();
        return;
    }
    curl_multi_setopt(multi, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_NOTHING));
    std::size_t pending = 0;
    for (auto* call : calls) {
        if (curl_multi_add_handle(multi, call->handle()) == CURLM_OK) ++pending;
        else call->perform();  // could not join: run it alone
    }
    while (pending > 0) {
        int running = 0;
        CURLMcode mc = curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            QuickActionCall* call = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &call);
            CURLcode result = msg->data.result;
            curl_multi_remove_handle(multi, msg->easy_handle);
            if (call) call->finished(result);
            --pending;
        }
        if (pending == 0) break;
        if (mc != CURLM_OK) {
            // The multi handle itself failed: end what is left as failed transfers.
            for (auto* call : calls) {
                if (call->done()) continue;
                curl_multi_remove_handle(multi, call->handle());
                call->finished(CURLE_FAILED_INIT);
            }
            break;
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    curl_multi_cleanup(multi);
}

std::string refusal_text(const RawAnswer& answer, const OperationRules& rules) {
    const std::string status = status_text(answer.status);
    // A body that could not be read whole counts as the empty text.
    const std::string body = answer.body_error ? std::string() : decode_body_text(answer.content_type, answer.body);
    switch (rules.refusal) {
        case RefusalForm::Parenthesized:
            return "프록시 에러 (" + status + "): " + (rules.body_cut ? first_scalars(body, *rules.body_cut) : body);
        case RefusalForm::Plain:
            return "프록시 에러 " + status + ": " + (rules.body_cut ? first_scalars(body, *rules.body_cut) : body);
        case RefusalForm::ImageTranslate: {
            auto proxy_error = read_json<ProxyError>(body);
            if (!proxy_error.ok()) return "프록시 에러 " + status + ": " + body;
            if (answer.status == 429)
                return "일일 사용량 초과 (" + std::to_string(proxy_error->daily_used.value_or(0)) + "/" +
                       std::to_string(proxy_error->daily_limit.value_or(0)) + "). 내일 다시 시도해주세요.";
            return "프록시 에러 (" + status + "): " + proxy_error->error + " " + proxy_error->details.value_or("");
        }
    }
    return "프록시 에러 " + status + ": " + body;
}

}  // namespace qorvel::cloud
