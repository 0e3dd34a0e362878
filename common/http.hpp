#pragma once
// The libcurl pieces that every HTTP client of the program shares: the library's one-time
// set-up, a handle with the options they all use, and the reading of an answer's body up to a
// cap that depends on its status.
//
//   char error[CURL_ERROR_SIZE] = {};
//   http::Easy handle = http::open_handle(url, error);
//   http::BodySink sink(256 << 20, 1 << 20);   // success cap, refusal cap
//   sink.attach(handle.get());
//   CURLcode code = curl_easy_perform(handle.get());
//   if (sink.over_cap()) ...                   // the transfer was stopped at the cap
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qorvel::http {

// curl_global_init, once per process; false when it failed.
bool library_ready();

struct EasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using Easy = std::unique_ptr<CURL, EasyCleanup>;

// A handle for one request to `url`: http and https only (redirects included), no signals, and
// libcurl's own description of a failure written to `error_buffer` (CURL_ERROR_SIZE bytes that
// outlive the handle's use). Null when the library or an option fails.
Easy open_handle(const std::string& url, char* error_buffer);

// Where an answer's body goes. A success (200..299) is kept whole up to `success_cap` bytes: a
// larger one (also one whose Content-Length says so) stops the transfer and keeps nothing. Any
// other status keeps its first `refusal_cap` bytes and stops the transfer there. Bodies of
// redirects that libcurl follows never reach it.
class BodySink {
public:
    BodySink(std::uint64_t success_cap, std::uint64_t refusal_cap)
        : success_cap_(success_cap), refusal_cap_(refusal_cap) {}
    BodySink(const BodySink&) = delete;
    BodySink& operator=(const BodySink&) = delete;

    // Makes this sink the handle's write function; it must outlive the transfer.
    CURLcode attach(CURL* handle);

    // Called before each part of a success body is kept, with its size; returning false stops the
    // transfer (as the cap does, without counting as over it).
    std::function<bool(std::size_t)> on_success_part;

    std::string& body() { return body_; }
    const std::string& body() const { return body_; }
    // Status of the answer whose body arrived; 0 when no body byte came.
    long status() const { return status_; }
    bool success() const { return status_ >= 200 && status_ <= 299; }
    // The body outgrew its cap, and the transfer was stopped there.
    bool over_cap() const { return over_cap_; }
    // The Content-Length of the answer whose body arrived, when it gave one.
    std::optional<std::uint64_t> announced() const { return announced_; }
    std::uint64_t cap() const { return success() ? success_cap_ : refusal_cap_; }

private:
    static std::size_t on_data(char* data, std::size_t size, std::size_t count, void* self);
    std::size_t take(const char* data, std::size_t n);

    std::uint64_t success_cap_;
    std::uint64_t refusal_cap_;
    CURL* handle_ = nullptr;
    std::string body_;
    long status_ = 0;
    bool started_ = false;
    bool over_cap_ = false;
    std::optional<std::uint64_t> announced_;
};

}  // namespace qorvel::http
